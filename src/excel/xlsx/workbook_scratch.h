#pragma once

// Where libxlsxwriter writes a workbook's parts before it zips them: a
// folder of ours inside the folder the workbook goes to, so that the user's
// figures stay where the user put them, and so that a process killed while
// a part file existed leaves nothing there that the next save into that
// folder does not know to remove.

#include <filesystem>

namespace orvane::excel::xlsx {

class WorkbookScratch {
  public:
    // Creates ".xlsx-parts.<16 random hex digits>" inside `folder`,
    // owner-only.
    explicit WorkbookScratch(const std::filesystem::path& folder);
    // Removes the folder with the part files a write left in it.
    ~WorkbookScratch();
    WorkbookScratch(const WorkbookScratch&) = delete;
    WorkbookScratch& operator=(const WorkbookScratch&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Removes from `folder` the scratch folders of WorkbookScratch's naming that
// a killed process left, with the part files in them. A scratch folder that
// holds anything else keeps it and stays; every other entry, links among
// them, is left alone. Only for folders no other running process of ours
// writes workbooks into at the same time.
void remove_orphaned_scratch(const std::filesystem::path& folder);

} // namespace orvane::excel::xlsx
