/*
 * Opens a workbook from disk in stages, each of which bounds the work of the next.
 * load_safe_workbook goes from the file's size and name to its bytes, then to the ZIP entries, and
 * only then parses the sheets and checks their number, extent and formulas. The first check that
 * fails decides the error code. require_single_sheet works on a workbook already loaded and ties
 * it to the one sheet name its caller expects.
 */
#include "excel/common/safe_workbook.h"

#include "common/internal_error.h"
#include "common/utf8_path.h"

#include "excel/common/excel_format_error.h"
#include "excel/common/limits.h"
#include "excel/xlsx/compound_file.h"
#include "excel/xlsx/zip_archive.h"
#include "platform/files.h"

#include <system_error>

namespace orvane::excel {

namespace {

// Only the last dot counts and only ASCII letters are folded: "a.b.XLSX" passes, "a.xlsx.zip" does
// not.
bool has_xlsx_suffix(const std::filesystem::path& path)
{
    const std::string name = utf8_of(path.filename());
    const std::size_t dot = name.rfind('.');
    // A name that is only ".xlsx", or ends in a dot, has no suffix.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        return false;
    std::string suffix = name.substr(dot);
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return suffix == ".xlsx";
}

void inspect_container(std::span<const std::uint8_t> bytes)
{
    // Excel keeps a password-protected workbook in another container altogether.
    if (xlsx::is_encrypted_package(bytes))
        throw ExcelFormatError("workbook_encrypted");
    std::optional<xlsx::ZipArchive> archive;
    as_coded_error<ExcelFormatError>("invalid_xlsx_container", [&] { archive.emplace(bytes); });
    const auto& entries = archive->entries();
    if (entries.size() > MAX_ZIP_ENTRIES)
        throw ExcelFormatError("xlsx_too_many_entries");
    for (const xlsx::ZipEntry& entry : entries)
        if (entry.encrypted)
            throw ExcelFormatError("encrypted_xlsx_not_supported");
    std::uint64_t uncompressed = 0;
    std::uint64_t compressed = 0;
    for (const xlsx::ZipEntry& entry : entries) {
        // Saturating sums: a declared size near 2^64 must not wrap round.
        uncompressed =
            entry.uncompressed_size > UINT64_MAX - uncompressed ? UINT64_MAX : uncompressed + entry.uncompressed_size;
        compressed = entry.compressed_size > UINT64_MAX - compressed ? UINT64_MAX : compressed + entry.compressed_size;
    }
    if (uncompressed > MAX_UNCOMPRESSED_BYTES)
        throw ExcelFormatError("xlsx_uncompressed_size_exceeded");
    // 80,000,000 bytes from 400,000 are exactly 200 and pass; one byte more is refused. A
    // compressed total of 0 would divide by zero, so the absolute limit above stands alone there.
    if (compressed > 0 && static_cast<double>(uncompressed) / static_cast<double>(compressed) > MAX_COMPRESSION_RATIO)
        throw ExcelFormatError("xlsx_compression_ratio_exceeded");
    if (!archive->find("[Content_Types].xml"))
        throw ExcelFormatError("invalid_xlsx_container");
}

} // namespace

xlsx::Workbook load_safe_workbook(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload turns a missing file into a code of its own, ahead of the suffix
    // check.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw ExcelFormatError("input_file_unavailable");
    if (!has_xlsx_suffix(path))
        throw ExcelFormatError("xlsx_extension_required");
    if (size == 0 || size > MAX_INPUT_BYTES)
        throw ExcelFormatError("input_file_size_invalid");

    auto bytes = std::make_shared<const Bytes>(platform::read_file(path));
    // The file may have changed since its size was read; the bytes decide.
    if (bytes->empty() || bytes->size() > MAX_INPUT_BYTES)
        throw ExcelFormatError("input_file_size_invalid");
    // The buffer inspected here is the one parsed below, so a change on disk in between has no
    // effect.
    inspect_container(*bytes);

    std::optional<xlsx::Workbook> workbook;
    // std::exception: running out of memory on a workbook also means it cannot be opened.
    as_coded_error<ExcelFormatError, std::exception>("xlsx_open_failed", [&] {
        // Caught inside the lambda because the wrapper around it handles std::exception as a whole
        // and could not tell this case apart.
        try {
            workbook.emplace(xlsx::load_workbook(bytes, xlsx::LoadLimits{MAX_ROWS, MAX_COLUMNS}));
        } catch (const xlsx::XlsxTokenTooLong&) {
            throw ExcelFormatError("xlsx_xml_token_too_long");
        }
    });
    if (workbook->sheets().size() > MAX_WORKSHEETS)
        throw ExcelFormatError("xlsx_too_many_sheets");
    for (const xlsx::Sheet& sheet : workbook->sheets()) {
        if (sheet.exceeded_limits() || sheet.max_row() > MAX_ROWS || sheet.max_column() > MAX_COLUMNS)
            throw ExcelFormatError("xlsx_dimensions_exceeded");
        if (sheet.has_formula())
            throw ExcelFormatError("xlsx_formula_forbidden");
    }
    // Without the move, returning the optional's content would copy the whole workbook.
    return std::move(*workbook);
}

// The size test comes first, so front() is never called on an empty list. The result refers into
// `workbook`, which must outlive it.
const xlsx::Sheet& require_single_sheet(const xlsx::Workbook& workbook, std::string_view expected_name)
{
    if (workbook.sheets().size() != 1 || workbook.sheets().front().name() != expected_name)
        throw ExcelFormatError("worksheet_signature_changed");
    return workbook.sheets().front();
}

xlsx::Sheet& require_single_sheet(xlsx::Workbook& workbook, std::string_view expected_name)
{
    // The const view selects the overload above; passing `workbook` itself would call this
    // function again without end.
    const xlsx::Workbook& view = workbook;
    require_single_sheet(view, expected_name);
    return workbook.sheets().front();
}

} // namespace orvane::excel
