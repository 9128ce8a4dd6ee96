#pragma once

// Writing workbooks out: text cells that stay text, safe file-name parts,
// confinement of an output file to its folder, and saving that leaves the
// complete file or none.

#include "excel/xlsx/new_workbook.h"
#include "excel/xlsx/workbook.h"
#include "excel/xlsx/workbook_scratch.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace orvane::excel {

// Stores `text` as a text cell whatever it looks like ("=1+1" and "007" stay
// text); an empty text leaves the cell's style without a value.
void set_string_cell(xlsx::Sheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view text);
void set_string_cell(xlsx::NewSheet& sheet, std::uint32_t row, std::uint32_t column, std::string_view text,
                     std::optional<xlsx::FormatId> format = {});

// A person's name or the like made safe to stand inside a Windows file name.
std::string sanitize_filename_part(std::string_view text, std::string_view fallback = "강사", std::size_t max_len = 80);

// The absolute path of `file_name` directly inside `folder` (links resolved),
// or "unsafe_output_filename" for a name with a separator, a drive prefix,
// a colon or a NUL, or one that resolves anywhere else.
std::filesystem::path resolve_output_child(const std::filesystem::path& folder, std::string_view file_name);

// Saves through a temporary sibling (platform::StagedFile) and moves it over
// `output` in one replace; on any failure the temporary is removed, `output` is untouched and
// the error passes on unchanged. Temporaries and workbook scratch folders
// that a killed save left in the folder are removed first.
void atomic_save_workbook(const xlsx::Workbook& workbook, const std::filesystem::path& output);
void atomic_save_workbook(const xlsx::NewWorkbook& workbook, const std::filesystem::path& output);

// Many workbooks saved into one folder. Each is saved as atomic_save_workbook
// saves one, synced before its move, so that a crash leaves every name with
// its whole workbook or absent; but never over a file that exists
// (platform::FileExistsError), and the folder is prepared once, with one
// scratch folder for all, and synced once, by finish(), after the last move
// instead of after every one. Only once finish() returned are the names
// known to be on disk.
class FolderSaves {
  public:
    explicit FolderSaves(const std::filesystem::path& folder);
    void save(const xlsx::NewWorkbook& workbook, const std::filesystem::path& output) const;
    void finish() const;

  private:
    std::filesystem::path folder_;
    xlsx::WorkbookScratch scratch_;
};

} // namespace orvane::excel
