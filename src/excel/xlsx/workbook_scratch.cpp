/*
 * Manages the hidden folder that holds a workbook's part files during a write. The constructor
 * makes a randomly named folder and the destructor clears it; the sweep finds folders left behind
 * by the same naming and clears them in the same way. Both go through one clearing routine, which
 * deletes only entries whose name and file type match a part file.
 */
#include "excel/xlsx/workbook_scratch.h"

#include "common/hex.h"
#include "platform/crypto.h"
#include "platform/files.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace orvane::excel::xlsx {

namespace {

constexpr std::string_view SCRATCH_PREFIX = ".xlsx-parts.";
constexpr std::size_t SCRATCH_RANDOM_BYTES = 8;
// libxlsxwriter asks for its part files without a prefix of its own, which
// names them "tmp." and ten letters or digits.
constexpr std::string_view PART_PREFIX = "tmp.";
constexpr std::size_t PART_RANDOM_CHARACTERS = 10;

// The name when it is ASCII throughout, as every name looked for here is.
std::optional<std::string> ascii_name(const std::filesystem::path& path)
{
    const std::filesystem::path file_name = path.filename();
    std::string name;
    for (const auto c : file_name.native()) {
        // The character type may be signed, so a non-ASCII byte could be negative and pass the
        // comparison below without this conversion.
        const auto code = static_cast<std::make_unsigned_t<std::filesystem::path::value_type>>(c);
        if (code == 0 || code >= 0x80)
            return std::nullopt;
        name.push_back(static_cast<char>(code));
    }
    return name;
}

bool has_shape(const std::filesystem::path& path, std::string_view prefix, std::size_t random_length,
               bool (*random_character)(char))
{
    const std::optional<std::string> name = ascii_name(path);
    // The length is compared first, which keeps the offset past the prefix within the name. A
    // scratch name is 12 characters of prefix and 16 hex digits, 28 in all.
    return name && name->size() == prefix.size() + random_length && name->starts_with(prefix) &&
           std::all_of(name->begin() + static_cast<std::ptrdiff_t>(prefix.size()), name->end(), random_character);
}

bool is_lower_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool is_letter_or_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scratch(const std::filesystem::directory_entry& entry)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is not taken for one of ours; a
    // failed query gives no directory type either.
    return has_shape(entry.path(), SCRATCH_PREFIX, SCRATCH_RANDOM_BYTES * 2, is_lower_hex) &&
           entry.symlink_status(error).type() == std::filesystem::file_type::directory;
}

bool is_part_file(const std::filesystem::directory_entry& entry)
{
    std::error_code error;
    return has_shape(entry.path(), PART_PREFIX, PART_RANDOM_CHARACTERS, is_letter_or_digit) &&
           entry.symlink_status(error).type() == std::filesystem::file_type::regular;
}

// Removes the part files in `scratch`, then the folder when nothing else is
// in it. Whatever cannot be removed stays for the next save's sweep.
void clear_scratch(const std::filesystem::path& scratch) noexcept
{
    // Runs from a destructor, so the filesystem calls here use the error_code forms.
    std::error_code error;
    std::filesystem::directory_iterator entries(scratch, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        // Kept apart from `error`, which ends the loop: one file that cannot be removed must not
        // stop the others from being tried.
        std::error_code ignored;
        if (is_part_file(*entries))
            std::filesystem::remove(entries->path(), ignored);
    }
    // Removes an empty folder only.
    std::filesystem::remove(scratch, error);
}

} // namespace

WorkbookScratch::WorkbookScratch(const std::filesystem::path& folder)
{
    // An empty folder means the current one, as when a path is a bare file name.
    const std::filesystem::path parent = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code error;
    do {
        path_ = parent / (std::string(SCRATCH_PREFIX) + to_hex(platform::random_bytes(SCRATCH_RANDOM_BYTES)));
    } while (std::filesystem::exists(std::filesystem::symlink_status(path_, error)));
    platform::create_private_folders(path_);
}

WorkbookScratch::~WorkbookScratch()
{
    clear_scratch(path_);
}

void remove_orphaned_scratch(const std::filesystem::path& folder)
{
    std::error_code error;
    // A folder that cannot be opened sets `error`, and the sweep ends without doing anything.
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (is_scratch(*entries))
            clear_scratch(entries->path());
    }
}

} // namespace orvane::excel::xlsx
