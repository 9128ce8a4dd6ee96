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
    sheets_.emplace_back(std::move(name), std::move(source), *strings_);
    return sheets_.back();
}

} // namespace orvane::excel::xlsx
