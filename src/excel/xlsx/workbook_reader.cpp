/*
 * Loads a workbook by following relationships from the package root to the workbook part, and from
 * there to the shared strings, the styles and the sheets. The order matters: strings, styles and
 * date system are in place before a sheet is read, because read_sheet takes them from the
 * workbook. PackageParts notes which entries have been parsed along the way, and the XML parts
 * left over are checked at the end.
 */
#include "excel/xlsx/package_parts.h"
#include "excel/xlsx/sheet_reader.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/xml_reader.h"
#include "excel/xlsx/zip_archive.h"

#include <map>
#include <set>

namespace orvane::excel::xlsx {

namespace {

constexpr std::string_view DEFAULT_WORKBOOK_PART = "xl/workbook.xml";

// The package's entries and which of them have been parsed, so that each
// part is parsed once and every XML part is parsed: one that nothing reads
// still refuses the workbook when it declares an entity.
class PackageParts {
  public:
    explicit PackageParts(const ZipArchive& archive) : archive_(archive), parsed_(archive.entries().size()) {}

    // Finds part `name` and counts it as parsed: the caller parses it.
    std::optional<std::size_t> take(std::string_view name)
    {
        const auto index = archive_.find(name);
        if (index)
            parsed_[*index] = true;
        return index;
    }

    std::optional<std::string> read(std::string_view name)
    {
        const auto index = take(name);
        if (!index)
            return std::nullopt;
        return archive_.inflate(*index);
    }

    bool parsed(std::size_t index) const { return parsed_[index]; }

    void check_the_rest(const ContentTypes& types)
    {
        for (std::size_t i = 0; i < parsed_.size(); ++i) {
            const std::string& name = archive_.entries()[i].name;
            // By ZIP custom a name ending in a slash is a folder, which has no content to check.
            if (!parsed_[i] && !name.ends_with('/') && is_xml_part(types, name))
                check_xml_part(archive_, i);
        }
    }

  private:
    const ZipArchive& archive_;
    std::vector<bool> parsed_;
};

// Takes the first internal officeDocument relationship, whose target is resolved from the package
// root, hence the empty base. Without a root relationships part or such an entry, the usual name
// is used.
std::string workbook_part_name(PackageParts& parts)
{
    const auto root = parts.read("_rels/.rels");
    if (!root)
        return std::string(DEFAULT_WORKBOOK_PART);
    for (const Relationship& relationship : read_relationships(*root).relationships)
        if (!relationship.external && has_relationship_type(relationship, "officeDocument"))
            return resolve_part_name("", relationship.target);
    return std::string(DEFAULT_WORKBOOK_PART);
}

Workbook read_workbook(const std::shared_ptr<const Bytes>& container, const LoadLimits& limits)
{
    const ZipArchive archive(std::span<const std::uint8_t>(container->data(), container->size()));
    PackageParts parts(archive);

    PackageSource package;
    package.bytes = container;
    ContentTypes types;
    if (const auto document = parts.read("[Content_Types].xml")) {
        types = read_content_types(*document);
        package.content_types_utf8 = types.utf8;
    }
    package.workbook_part = workbook_part_name(parts);
    package.workbook_relationships_part = relationships_part_of(package.workbook_part);

    const auto workbook_document = parts.read(package.workbook_part);
    if (!workbook_document)
        throw XlsxError("workbook part missing");
    const WorkbookPart workbook_part = read_workbook_part(*workbook_document);
    package.strict = workbook_part.namespace_uri == STRICT_SPREADSHEET_NAMESPACE;

    std::map<std::string, Relationship> relationships;
    std::string styles_part;
    if (const auto rels = parts.read(package.workbook_relationships_part)) {
        RelationshipsPart read = read_relationships(*rels);
        package.workbook_relationships_utf8 = read.utf8;
        for (Relationship& relationship : read.relationships) {
            if (relationship.external)
                continue;
            // If several relationships have one of these types, the last one read wins.
            if (has_relationship_type(relationship, "sharedStrings"))
                package.shared_strings_part = resolve_part_name(package.workbook_part, relationship.target);
            else if (has_relationship_type(relationship, "styles"))
                styles_part = resolve_part_name(package.workbook_part, relationship.target);
            // A repeated id keeps its first relationship, since emplace does not overwrite. The
            // move comes after the type tests, which still need the target.
            relationships.emplace(relationship.id, std::move(relationship));
        }
    }

    auto strings = std::make_unique<SharedStrings>();
    if (!package.shared_strings_part.empty()) {
        // A table that is named but not in the archive counts as none: the cleared name makes
        // save_workbook create a part instead of extending one.
        if (const auto index = parts.take(package.shared_strings_part)) {
            package.shared_strings_part = archive.entries()[*index].name;
            package.shared_strings_root = read_shared_strings(archive, *index, *strings);
        } else {
            package.shared_strings_part.clear();
        }
    }
    // Draws the line between strings that came from the table and those the sheets add from here
    // on. StringIndex relies on it when saving: an index below stored_count() is written as it is.
    strings->mark_all_stored();

    Workbook workbook(std::move(strings), std::move(package));
    workbook.set_uses_1904_dates(workbook_part.date1904);
    if (!styles_part.empty()) {
        if (const auto document = parts.read(styles_part))
            workbook.set_styles(read_styles(*document));
    }

    // Every sheet's part is found before any is read: two sheets on one part
    // would cost its whole read once per sheet and make one edit land in
    // both, and no producer writes that.
    std::vector<std::pair<std::size_t, bool>> sheet_parts; // entry, is a worksheet
    std::set<std::size_t> seen;
    for (const SheetEntry& entry : workbook_part.sheets) {
        const auto relationship = relationships.find(entry.relationship_id);
        if (relationship == relationships.end())
            throw XlsxError("sheet relationship missing");
        const auto index =
            archive.find(resolve_part_name(workbook.package().workbook_part, relationship->second.target));
        if (!index)
            throw XlsxError("sheet part missing");
        // The second test catches a sheet that points at a part already read for another purpose,
        // such as the styles or the shared strings.
        if (!seen.insert(*index).second || parts.parsed(*index))
            throw XlsxError("sheet part shared");
        sheet_parts.emplace_back(*index, has_relationship_type(relationship->second, "worksheet"));
    }
    // With room for every sheet up front, add_sheet does not move the sheets already filled.
    workbook.sheets().reserve(sheet_parts.size());
    for (std::size_t i = 0; i < sheet_parts.size(); ++i) {
        const auto [index, is_worksheet] = sheet_parts[i];
        SheetSource source;
        source.part_name = archive.entries()[index].name;
        source.is_worksheet = is_worksheet;
        Sheet& sheet = workbook.add_sheet(workbook_part.sheets[i].name, std::move(source));
        if (is_worksheet) {
            // Counts the part as parsed so that check_the_rest skips it. A sheet that is not a
            // worksheet is left unmarked, and so is checked there if it is XML.
            parts.take(sheet.source().part_name);
            read_sheet(archive, index, workbook, sheet, limits);
        }
    }
    parts.check_the_rest(types);
    return workbook;
}

} // namespace

Workbook load_workbook(std::shared_ptr<const Bytes> container, const LoadLimits& limits)
{
    return as_xlsx_error([&] { return read_workbook(container, limits); });
}

} // namespace orvane::excel::xlsx
