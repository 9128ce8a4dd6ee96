/*
 * Finds and adds sheets in a loaded workbook and decides whether an edited sheet can be saved. New
 * sheets are all given the one string table that the workbook owns.
 */
#include "excel/xlsx/workbook.h"

namespace orvane::excel::xlsx {

Workbook::Workbook(std::unique_ptr<SharedStrings> strings, PackageSource package)
    : strings_(std::move(strings)), package_(std::move(package))
{
}

std::vector<std::string> Workbook::sheet_names() const
{
    std::vector<std::string> names;
    names.reserve(sheets_.size());
    for (const Sheet& sheet : sheets_)
        names.push_back(sheet.name());
    return names;
}

Sheet* Workbook::find_sheet(std::string_view name)
{
    // Names are compared exactly, case included, and the first match wins.
    for (Sheet& sheet : sheets_)
        if (sheet.name() == name)
            return &sheet;
    return nullptr;
}

const Sheet* Workbook::find_sheet(std::string_view name) const
{
    for (const Sheet& sheet : sheets_)
        if (sheet.name() == name)
            return &sheet;
    return nullptr;
}

Sheet& Workbook::add_sheet(std::string name, SheetSource source)
{
    // Growing the vector moves the sheets, so a reference returned earlier lasts only while the
    // capacity suffices.
    sheets_.emplace_back(std::move(name), std::move(source), *strings_);
    return sheets_.back();
}

bool can_save_edits(const Workbook& workbook, const Sheet& sheet)
{
    const SheetSource& source = sheet.source();
    // rewrite_sheet throws on the same encoding and offset conditions, so the two tests have to
    // stay in step.
    if (!source.is_worksheet || !source.utf8 || source.sheet_data_begin < 0 ||
        source.sheet_data_end < source.sheet_data_begin)
        return false;
    const PackageSource& package = workbook.package();
    if (!package.shared_strings_part.empty())
        return package.shared_strings_root.utf8 && package.shared_strings_root.start_tag_begin >= 0;
    return package.workbook_relationships_utf8 && package.content_types_utf8;
}

} // namespace orvane::excel::xlsx
