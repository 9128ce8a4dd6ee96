#include "excel/common/output_files.h"

#include "common/text.h"
#include "common/utf8_path.h"
#include "excel/common/excel_format_error.h"
#include "platform/files.h"

#include <algorithm>
#include <array>

namespace orvane::excel {

namespace {

// The Windows device names a file-name stem must not be.
constexpr std::array<std::string_view, 22> WIN_RESERVED_NAMES{
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

bool is_forbidden_name_character(char32_t c)
{
    return c < 0x20 || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'/' || c == U'\\' || c == U'|' ||
           c == U'?' || c == U'*';
}

// Inner spaces and dots stay: " .a.b. " gives "a.b". A string of nothing else comes back empty,
// which the caller must handle.
std::u32string strip_spaces_and_dots(std::u32string s)
{
    const auto is_edge = [](char32_t c) { return c == U' ' || c == U'.'; };
    while (!s.empty() && is_edge(s.back()))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && is_edge(s[start]))
        ++start;
    return s.substr(start);
}

// Pairs are taken from the left, so "a...b" becomes "a_.b" and "...." becomes "__".
std::u32string replace_double_dots(std::u32string s)
{
    const std::u32string pair = U"..";
    while (s.find(pair) != std::u32string::npos) {
        std::u32string next;
        for (std::size_t i = 0; i < s.size();) {
            if (s.compare(i, 2, pair) == 0) {
                next.push_back(U'_');
                i += 2;
            } else {
                next.push_back(s[i++]);
            }
        }
        s = std::move(next);
    }
    return s;
}

// The stem ends at the first dot and case is ignored, so "nul.a.txt" counts as NUL. The listed
// names are ASCII, so a character from 0x80 up settles the answer and also never reaches the
// narrowing cast.
bool is_reserved_stem(const std::u32string& s)
{
    std::string stem;
    for (const char32_t c : s.substr(0, s.find(U'.'))) {
        if (c >= 0x80)
            return false;
        stem.push_back(static_cast<char>(c >= U'a' && c <= U'z' ? c - U'a' + U'A' : c));
    }
    return std::find(WIN_RESERVED_NAMES.begin(), WIN_RESERVED_NAMES.end(), stem) != WIN_RESERVED_NAMES.end();
}

// Like weakly_canonical, but a link that points at nothing yet is followed
// too: writing through it would create its target, wherever that is.
std::filesystem::path resolve_links(std::filesystem::path path)
{
    // Bounds the walk, so that links which keep leading to further links end in a refusal.
    constexpr int MAX_LINK_HOPS = 40;
    std::error_code error;
    for (int hops = 0;; ++hops) {
        path = std::filesystem::weakly_canonical(path, error);
        if (error || hops > MAX_LINK_HOPS)
            throw ExcelFormatError("unsafe_output_filename");
        // symlink_status looks at the path itself, not at its target. A name that does not exist
        // yet is no link and ends the walk.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)))
            return path;
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error)
            throw ExcelFormatError("unsafe_output_filename");
        // A relative target counts from the link's own folder: a link out/a.xlsx to ../b.xlsx
        // leads to b.xlsx beside out, which resolve_output_child then refuses.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
}

// Creates the folder when missing and clears it of the temporaries and
// workbook scratch folders an earlier save that was killed left there:
// start-up clears only the program's own folders, and the user would
// otherwise keep finding them. Returns the folder.
std::filesystem::path prepared_output_folder(const std::filesystem::path& folder)
{
    if (!folder.empty())
        platform::create_private_folders(folder);
    const std::filesystem::path prepared = folder.empty() ? std::filesystem::path(".") : folder;
    platform::remove_orphaned_temporaries(prepared);
    xlsx::remove_orphaned_scratch(prepared);
    return prepared;
}

} // namespace

void set_string_cell(xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view text)
{
    if (text.empty())
        sheet.set_value(row, column, xlsx::CellValue{});
    else
        sheet.set_value(row, column, xlsx::CellValue::of_text(std::string(text)));
}

void set_string_cell(xlsx::NewSheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view text,
                     std::optional<xlsx::FormatId> format)
{
    sheet.set_text(row, column, std::string(text), format);
}

// Works on code points: "../A:B." becomes ".._A_B.", then "__A_B.", then "__A_B". Malformed UTF-8
// is treated as empty text. The fallback is returned as given, without passing through these
// steps.
std::string sanitize_filename_part(std::string_view text, std::string_view fallback, std::size_t max_len)
{
    std::u32string s = text::decode_utf8(text::trim(text)).value_or(U"");
    for (char32_t& c : s)
        if (is_forbidden_name_character(c))
            c = U'_';
    // Double dots are replaced before the ends are stripped, so ".." gives "_" and not the
    // fallback.
    s = strip_spaces_and_dots(replace_double_dots(std::move(s)));
    if (s.empty())
        return std::string(fallback);
    if (is_reserved_stem(s))
        s.insert(s.begin(), U'_');
    // The limit counts code points, not bytes, and includes an underscore added above. A cut can
    // expose a space or dot at the end: "ab cd" cut to 3 is "ab ", hence the second strip.
    if (s.size() > max_len)
        s = strip_spaces_and_dots(s.substr(0, max_len));
    // Only the end is cut here; a leading space or dot cannot reappear.
    if (s.empty())
        return std::string(fallback);
    return text::encode_utf8(s);
}

std::filesystem::path resolve_output_child(const std::filesystem::path& folder, std::string_view file_name)
{
    const bool drive_prefix =
        file_name.size() >= 2 && file_name[1] == ':' &&
        ((file_name[0] >= 'A' && file_name[0] <= 'Z') || (file_name[0] >= 'a' && file_name[0] <= 'z'));
    // The explicit length 4 keeps the NUL in the set; without it the view would end before the
    // NUL.
    if (drive_prefix || file_name == "." ||
        file_name.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
        throw ExcelFormatError("unsafe_output_filename");
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    if (error)
        throw ExcelFormatError("unsafe_output_filename");
    const std::filesystem::path child = resolve_links(base / path_from_utf8(file_name));
    // Both paths are resolved, so they can be compared directly. This catches "..", which has no
    // separator, and a link leading out of the folder. A link to another file directly in the
    // folder passes, and the target's path is returned.
    if (child.parent_path() != base || child == base)
        throw ExcelFormatError("unsafe_output_filename");
    return child;
}

void atomic_save_workbook(const xlsx::Workbook& workbook, const std::filesystem::path& output)
{
    prepared_output_folder(output.parent_path());
    const Bytes bytes = xlsx::save_workbook(workbook);
    platform::write_file_atomically(output, bytes, platform::Placement::replace_existing);
}

void atomic_save_workbook(const xlsx::NewWorkbook& workbook, const std::filesystem::path& output)
{
    const xlsx::WorkbookScratch scratch(prepared_output_folder(output.parent_path()));
    platform::StagedFile staged(output);
    // libxlsxwriter writes without syncing; the file it wrote is made
    // private and synced before the move exposes it.
    xlsx::write_new_workbook(workbook, staged.path(), scratch);
    staged.seal_written();
    staged.move_into_place(platform::Placement::replace_existing);
}

// The folder is prepared before the scratch folder is made in it, which
// the sweep would take for a killed save's.
FolderSaves::FolderSaves(const std::filesystem::path& folder)
    : folder_(prepared_output_folder(folder)), scratch_(folder_)
{
}

void FolderSaves::save(const xlsx::NewWorkbook& workbook, const std::filesystem::path& output) const
{
    platform::StagedFile staged(output);
    xlsx::write_new_workbook(workbook, staged.path(), scratch_);
    staged.seal_written();
    staged.move_into_place(platform::Placement::keep_existing, platform::FolderSync::by_caller);
}

void FolderSaves::finish() const
{
    platform::sync_directory(folder_);
}

} // namespace orvane::excel
