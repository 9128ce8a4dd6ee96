#pragma once

// Reads a worksheet part with its rows split into chunks: this thread
// inflates the part, reads what stands around the rows and joins the
// chunks in order, while worker threads parse the chunks. At most a few
// chunks are in flight, so memory follows the chunk size, not the part.

#include "excel/xlsx/sheet_handler.h"
#include "excel/xlsx/zip_archive.h"

#include <optional>

namespace orvane::excel::xlsx {

// The sheet read from the part, to replace `sheet` (whose name and source it
// starts from), with its added texts appended to the context's table. Nullopt
// when the rows cannot be read apart exactly as one pass reads them (a row
// without its number, rows out of order across chunks, a DOCTYPE, an encoding
// other than UTF-8) or when anything failed: then nothing has changed, and a
// pass over the whole part gives the result or the error.
std::optional<Sheet> read_sheet_in_row_chunks(const ZipArchive& archive, std::size_t entry,
                                              const SheetReadContext& context, const Sheet& sheet, unsigned workers,
                                              std::size_t chunk_bytes);

} // namespace orvane::excel::xlsx
