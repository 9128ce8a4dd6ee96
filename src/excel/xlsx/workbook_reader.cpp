#include "excel/xlsx/package_parts.h"
#include "excel/xlsx/sheet_reader.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/xml_reader.h"
#include "excel/xlsx/zip_archive.h"

#include <map>

namespace orvane::excel::xlsx {

namespace {

constexpr std::string_view DEFAULT_WORKBOOK_PART = "xl/workbook.xml";

std::optional<std::string> read_part(const ZipArchive& archive, std::string_view name)
{
    const auto index = archive.find(name);
    if (!index)
        return std::nullopt;
    return archive.inflate(*index);
}

std::string workbook_part_name(const ZipArchive& archive)
{
    const auto root = read_part(archive, "_rels/.rels");
    if (!root)
        return std::string(DEFAULT_WORKBOOK_PART);
    for (const Relationship& relationship : read_relationships(*root))
        if (!relationship.external && has_relationship_type(relationship, "officeDocument"))
            return resolve_part_name("", relationship.target);
    return std::string(DEFAULT_WORKBOOK_PART);
}

Workbook read_workbook(const std::shared_ptr<const Bytes>& container, const LoadLimits& limits)
{
    const ZipArchive archive(std::span<const std::uint8_t>(container->data(), container->size()));

    PackageSource package;
    package.bytes = container;
    package.workbook_part = workbook_part_name(archive);
    package.workbook_relationships_part = relationships_part_of(package.workbook_part);

    const auto workbook_document = read_part(archive, package.workbook_part);
    if (!workbook_document)
        throw XlsxError("workbook part missing");
    const WorkbookPart workbook_part = read_workbook_part(*workbook_document);

    std::map<std::string, Relationship> relationships;
    std::string styles_part;
    if (const auto rels = read_part(archive, package.workbook_relationships_part)) {
        for (Relationship& relationship : read_relationships(*rels)) {
            if (relationship.external)
                continue;
            if (has_relationship_type(relationship, "sharedStrings"))
                package.shared_strings_part = resolve_part_name(package.workbook_part, relationship.target);
            else if (has_relationship_type(relationship, "styles"))
                styles_part = resolve_part_name(package.workbook_part, relationship.target);
            relationships.emplace(relationship.id, std::move(relationship));
        }
    }

    auto strings = std::make_unique<SharedStrings>();
    if (!package.shared_strings_part.empty()) {
        if (const auto document = read_part(archive, package.shared_strings_part)) {
            package.shared_strings_root = read_shared_strings(*document, *strings);
        } else {
            package.shared_strings_part.clear();
        }
    }
    strings->mark_all_stored();

    Workbook workbook(std::move(strings), std::move(package));
    workbook.set_uses_1904_dates(workbook_part.date1904);
    if (!styles_part.empty()) {
        if (const auto document = read_part(archive, styles_part))
            workbook.set_styles(read_styles(*document));
    }

    workbook.sheets().reserve(workbook_part.sheets.size());
    for (const SheetEntry& entry : workbook_part.sheets) {
        const auto relationship = relationships.find(entry.relationship_id);
        if (relationship == relationships.end())
            throw XlsxError("sheet relationship missing");
        SheetSource source;
        source.part_name = resolve_part_name(workbook.package().workbook_part, relationship->second.target);
        source.is_worksheet = has_relationship_type(relationship->second, "worksheet");
        const auto index = archive.find(source.part_name);
        if (!index)
            throw XlsxError("sheet part missing");
        Sheet& sheet = workbook.add_sheet(entry.name, std::move(source));
        if (sheet.source().is_worksheet)
            read_sheet(archive, *index, workbook, sheet, limits);
    }
    return workbook;
}

} // namespace

Workbook load_workbook(std::shared_ptr<const Bytes> container, const LoadLimits& limits)
{
    try {
        return read_workbook(container, limits);
    } catch (const XlsxError&) {
        throw;
    } catch (const std::exception& error) {
        throw XlsxError(error.what());
    }
}

} // namespace orvane::excel::xlsx
