#pragma once

// A workbook loaded whole into memory: sheets in workbook order, the shared
// strings and the style table, plus the original package so that saving can
// copy every part it does not rewrite byte for byte.

#include "common/hex.h"
#include "common/internal_error.h"
#include "excel/xlsx/shared_strings.h"
#include "excel/xlsx/sheet.h"
#include "excel/xlsx/styles.h"
#include "excel/xlsx/xml_reader.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane::excel::xlsx {

// Where the workbook-level parts lie in the package.
struct PackageSource {
    std::shared_ptr<const Bytes> bytes; // the container as read
    std::string workbook_part;          // "xl/workbook.xml"
    std::string workbook_relationships_part;
    std::string shared_strings_part; // empty when the workbook has none
    RootElement shared_strings_root;
    bool workbook_relationships_utf8 = true;
    bool content_types_utf8 = true;
    // The workbook names its elements in the Strict namespaces; a part we
    // add is written in them too.
    bool strict = false;
};

class Workbook {
  public:
    Workbook(std::unique_ptr<SharedStrings> strings, PackageSource package);
    Workbook(Workbook&&) = default;
    Workbook& operator=(Workbook&&) = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    std::vector<Sheet>& sheets() { return sheets_; }
    const std::vector<Sheet>& sheets() const { return sheets_; }
    std::vector<std::string> sheet_names() const;
    Sheet* find_sheet(std::string_view name);
    const Sheet* find_sheet(std::string_view name) const;

    const StyleTable& styles() const { return styles_; }
    const SharedStrings& strings() const { return *strings_; }
    const PackageSource& package() const { return package_; }
    bool uses_1904_dates() const { return date1904_; }

    // Building, for the reader.
    Sheet& add_sheet(std::string name, SheetSource source);
    void set_styles(StyleTable styles) { styles_ = std::move(styles); }
    void set_uses_1904_dates(bool value) { date1904_ = value; }
    SharedStrings& strings_for_loading() { return *strings_; }
    PackageSource& package_for_loading() { return package_; }

  private:
    std::unique_ptr<SharedStrings> strings_;
    PackageSource package_;
    std::vector<Sheet> sheets_;
    StyleTable styles_;
    bool date1904_ = false;
};

// Bounds past which loading a sheet stops keeping its cells (it still reads
// the rest of the part, so a malformed part is still found).
struct LoadLimits {
    std::uint32_t max_rows = EXCEL_MAX_ROW;
    std::uint32_t max_columns = EXCEL_MAX_COLUMN;
};

// Anything the engine cannot read or write as a workbook.
class XlsxError : public InternalError {
  public:
    using InternalError::InternalError;
};

// A part holds one XML token (a start tag, a comment) longer than the
// reader takes, which no producer writes.
class XlsxTokenTooLong : public XlsxError {
  public:
    using XlsxError::XlsxError;
};

// Runs the work of one of the engine's entry points, which throw nothing but
// XlsxError: a ZIP or XML failure inside, or a library's or the allocator's
// std::exception, leaves as an XlsxError with the same reason. A full disk
// leaves as the DiskError it is.
template <typename Work> auto as_xlsx_error(Work&& work) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (const XlsxError&) {
        throw;
    } catch (const DiskError&) {
        throw;
    } catch (const XmlTokenTooLong& error) {
        throw XlsxTokenTooLong(error.what());
    } catch (const std::exception& error) {
        throw XlsxError(error.what());
    }
}

// Loads a whole workbook from its container bytes. Throws XlsxError (also
// for a malformed or refused XML part or a corrupt entry).
Workbook load_workbook(std::shared_ptr<const Bytes> container, const LoadLimits& limits = {});

// Whether save_workbook can write edits of `sheet`: its part and the parts
// an edit may touch (the shared-string table, or without one the workbook's
// relationships and the content types) are UTF-8, so that our text can be
// spliced into them, and the sheet part has cell data to replace.
bool can_save_edits(const Workbook& workbook, const Sheet& sheet);

// The container bytes of a loaded workbook after its edits: the edited
// sheets' cell data and dimension rewritten, new strings appended to the
// shared-string table, every other entry copied unchanged. Throws XlsxError.
Bytes save_workbook(const Workbook& workbook);

} // namespace orvane::excel::xlsx
