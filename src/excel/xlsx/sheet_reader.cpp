#include "excel/xlsx/sheet_reader.h"

#include "common/parallel.h"
#include "excel/xlsx/row_chunks.h"
#include "excel/xlsx/sheet_handler.h"
#include "excel/xlsx/xml_reader.h"

#include <algorithm>
#include <thread>

namespace orvane::excel::xlsx {

unsigned SheetReadTuning::default_sheet_workers()
{
    // This thread inflates and joins, and a single parser would only take
    // turns with it; past the cap, the inflating thread cannot feed them.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 3 ? 0 : std::min(static_cast<unsigned>(worker_limit()), cores - 1);
}

SheetReadPath read_sheet(const ZipArchive& archive, std::size_t entry, Workbook& workbook, Sheet& sheet,
                         const LoadLimits& limits, const SheetReadTuning& tuning)
{
    SharedStrings& strings = workbook.strings_for_loading();
    const SheetReadContext context{strings, strings.stored_count(), workbook.styles(), workbook.uses_1904_dates(),
                                   limits};
    if (tuning.workers > 0 && archive.entries().at(entry).uncompressed_size >= tuning.min_parallel_bytes) {
        if (auto read = read_sheet_in_row_chunks(archive, entry, context, sheet, tuning.workers, tuning.chunk_bytes)) {
            sheet = std::move(*read);
            return SheetReadPath::row_chunks;
        }
    }
    SheetHandler handler(context, sheet);
    XmlReader reader(handler);
    archive.inflate(entry, [&](std::span<const char> piece) { reader.feed(piece, false); });
    reader.feed({}, true);
    sheet.source_for_loading().utf8 = reader.is_utf8();
    sheet.finish_loading();
    return SheetReadPath::one_pass;
}

} // namespace orvane::excel::xlsx
