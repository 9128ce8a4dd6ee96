#pragma once

// Reads one worksheet part by SAX straight into its Sheet, inflating the
// entry piece by piece. A big part has its rows parsed a chunk at a time on
// worker threads while this thread inflates, and joined in order; a part
// whose rows cannot be read apart exactly is read again in one pass.

#include "excel/xlsx/workbook.h"
#include "excel/xlsx/zip_archive.h"

#include <cstddef>

namespace orvane::excel::xlsx {

struct SheetReadTuning {
    // Parts smaller than this (as declared) are read on this thread alone:
    // below two chunks, starting threads costs more than it saves.
    std::uint64_t min_parallel_bytes = 512 << 10;
    // Measured on notices of 0.5 to 28 MiB of sheet XML: smaller chunks
    // spread a mid-sized part over more parsers, and bigger ones gain
    // nothing on a big part.
    std::size_t chunk_bytes = 256 << 10;
    unsigned workers = default_sheet_workers();

    static unsigned default_sheet_workers();
};

enum class SheetReadPath : std::uint8_t { one_pass, row_chunks };

SheetReadPath read_sheet(const ZipArchive& archive, std::size_t entry, Workbook& workbook, Sheet& sheet,
                         const LoadLimits& limits, const SheetReadTuning& tuning = {});

} // namespace orvane::excel::xlsx
