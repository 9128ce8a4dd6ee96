// libFuzzer target over the safe loader and both notice readers.
//
// An input that starts with "PK" is taken as a whole container. Any other
// input is cut at 0xFF bytes into the XML of the sheet, the shared strings,
// the styles and the workbook part, and packed into a stored container, so
// that mutations reach the XML readers instead of dying at a CRC check.
// Every outcome must be a value or an ExcelFormatError: anything else that
// escapes (or any sanitizer report) is a finding. The sheet XML is also
// read with its rows in chunks as small as a byte, which must give exactly
// what one pass gives.

#include "excel/common/excel_format_error.h"
#include "excel/common/safe_workbook.h"
#include "excel/employment_notice.h"
#include "excel/industrial_notice.h"
#include "excel_fixtures/raw_workbooks.h"
#include "excel_fixtures/sheet_reads.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using orvane::Bytes;

bool is_container(const std::uint8_t* data, std::size_t size)
{
    return size >= 2 && data[0] == 'P' && data[1] == 'K';
}

std::vector<std::string> pieces_of(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF && pieces.size() < 4)
            pieces.emplace_back();
        else
            pieces.back().push_back(static_cast<char>(data[i]));
    }
    pieces.resize(4);
    return pieces;
}

Bytes container_of(const std::uint8_t* data, std::size_t size)
{
    if (is_container(data, size))
        return Bytes(data, data + size);
    const std::vector<std::string> pieces = pieces_of(data, size);
    auto entries = orvane::fixtures::workbook_entries({{"sheet", pieces[0]}},
                                                      pieces[1].empty() ? std::nullopt : std::optional(pieces[1]),
                                                      pieces[2].empty() ? std::nullopt : std::optional(pieces[2]));
    if (!pieces[3].empty())
        entries[2].data = pieces[3]; // the workbook part
    return orvane::fixtures::build_zip(entries);
}

const std::filesystem::path& input_path()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path folder =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        return folder / ("orvane-fuzz-" + std::to_string(getpid()) + ".xlsx");
    }();
    return path;
}

template <typename Read> void expect_value_or_coded_error(Read read)
{
    try {
        read();
    } catch (const orvane::excel::ExcelFormatError&) {
    }
}

void expect_row_chunks_as_one_pass(const std::string& sheet_xml, std::size_t chunk_bytes)
{
    using orvane::excel::xlsx::SheetReadTuning;
    const auto one_pass = orvane::fixtures::read_sheet_part(sheet_xml, {.min_parallel_bytes = 0, .workers = 0});
    const auto chunked = orvane::fixtures::read_sheet_part(
        sheet_xml, SheetReadTuning{.min_parallel_bytes = 0, .chunk_bytes = chunk_bytes, .workers = 2});
    if (chunked.dump != one_pass.dump || chunked.error != one_pass.error)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orvane::fixtures::write_bytes(input_path(), container_of(data, size));
    expect_value_or_coded_error([] { orvane::excel::load_safe_workbook(input_path()); });
    expect_value_or_coded_error([] { orvane::excel::parse_employment_notice(input_path()); });
    expect_value_or_coded_error([] { orvane::excel::parse_industrial_notice(input_path()); });
    if (!is_container(data, size) && size > 0)
        expect_row_chunks_as_one_pass(pieces_of(data, size)[0], 1 + data[size - 1] % 97);
    return 0;
}
