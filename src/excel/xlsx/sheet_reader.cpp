#include "excel/xlsx/sheet_reader.h"

#include "common/parallel.h"
#include "excel/xlsx/row_chunks.h"
#include "excel/xlsx/sheet_handler.h"
#include "excel/xlsx/xml_reader.h"

#include <algorithm>

namespace orvane::excel::xlsx {

unsigned SheetReadTuning::default_sheet_workers()
{
    // A thread inflates while this one cuts the rows and joins them. The
    // inflating is a fifth of the parsing, so even on two cores two parsers
    // keep both busy where one pass would leave one idle; past the cap, the
    // inflating thread cannot feed them.
    const auto cores = static_cast<unsigned>(usable_cores());
    return cores < 2 ? 0 : std::min(static_cast<unsigned>(worker_limit()), std::max(cores - 1, 2U));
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
    // The last feed brings no bytes and only marks the end of the part.
    reader.feed({}, true);
    sheet.source_for_loading().utf8 = reader.is_utf8();
    sheet.finish_loading();
    return SheetReadPath::one_pass;
}

} // namespace orvane::excel::xlsx
