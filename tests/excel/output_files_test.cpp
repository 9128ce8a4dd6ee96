/*
 * Exercises output naming, path confinement, atomic saving and the clearing of leftovers, using
 * real files in temporary folders where a folder is involved. The saving tests write a workbook,
 * load it back with load_safe_workbook and also list the folder, so a stray temporary fails them
 * as surely as a wrong cell. The clearing tests plant remains of a killed save next to near
 * misses, save an unrelated workbook and compare what survives. The Linux test ties both sides
 * together: it records the part names a real write produces and hands them to the sweep.
 */
#include "common/utf8_path.h"
#include "excel/common/excel_format_error.h"
#include "excel/common/output_files.h"
#include "excel/common/safe_workbook.h"
#include "excel/xlsx/workbook_scratch.h"
#include "excel_fixtures/raw_workbooks.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace orvane::excel {
namespace {

TEST(OutputFiles, SanitizeFileNameParts)
{
    // Blank input gives the default name. Each pair of dots, taken from the left, becomes one
    // underscore: "a...b" turns into "a_.b", and "..." into "_." whose last dot is then stripped.
    // Device names get a leading underscore even with an extension, but COM0 is not treated as
    // one.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  ", "강사"},
        {"a..b", "a_b"},
        {"a....b", "a__b"},
        {"a...b", "a_.b"},
        {"aux", "_aux"},
        {"con", "_con"},
        {"Lpt1.txt", "_Lpt1.txt"},
        {"COM0", "COM0"},
        {"홍길동", "홍길동"},
        {"a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        {std::string("tab\there"), "tab_here"},
        {" .name. ", "name"},
        {"...", "_"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(sanitize_filename_part(input), expected) << input;
    // The fallback "x" is not used here, because the dots have already become an underscore and
    // the name is no longer blank.
    EXPECT_EQ(sanitize_filename_part("..", "x"), "_");
    // The 80th character is the space, so trimming has to come after the cut; trimming first would
    // leave a name that ends in a space.
    EXPECT_EQ(sanitize_filename_part(std::string(79, 'a') + " ." + std::string(9, 'b')), std::string(79, 'a'))
        << "cut at 80 and stripped of the trailing space";
    std::string ninety_syllables;
    for (int i = 0; i < 90; ++i)
        ninety_syllables += "가";
    // Each syllable takes three bytes in UTF-8, so 80 characters are 240 bytes. A limit of 80
    // bytes would cut through the 27th syllable.
    EXPECT_EQ(sanitize_filename_part(ninety_syllables), ninety_syllables.substr(0, 80 * 3))
        << "the limit counts characters, not bytes";
}

TEST(OutputFiles, ConfineOutputFilesToTheirFolder)
{
    orvane::testing::TempDir dir;
    // Results come back with links resolved, so the expected paths start from the canonical
    // folder; a temporary folder reached through a link would otherwise compare unequal.
    const auto folder = std::filesystem::canonical(dir.path());
    EXPECT_EQ(resolve_output_child(dir.path(), "홍길동.xlsx"), folder / u8"홍길동.xlsx");
    // Backslashes and colons are refused on every platform, not just Windows. The last name is
    // built with an explicit length, since a plain literal would end at its null byte.
    const std::vector<std::string> refused{
        "a/b.xlsx", "a\\b.xlsx", "..", "", ".", "C:x.xlsx", "c:", "a:b.xlsx", std::string("a\0b", 3)};
    for (const std::string& bad : refused) {
        try {
            resolve_output_child(dir.path(), bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const ExcelFormatError& error) {
            EXPECT_EQ(error.code(), "unsafe_output_filename");
        }
    }
#ifndef _WIN32
    // Making a symbolic link on Windows needs a privilege a user lacks.
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "inside");
    // The target file is never created, so the refusal must also work for a link that dangles.
    std::filesystem::create_symlink(dir / "elsewhere" / "target.xlsx", dir / "link.xlsx");
    EXPECT_THROW(resolve_output_child(dir.path(), "link.xlsx"), ExcelFormatError) << "a link that leads out";
    // A folder that is itself a link is accepted: it is resolved first, and the child is placed in
    // the folder it leads to.
    EXPECT_EQ(resolve_output_child(dir / "inside", "x.xlsx"), folder / "elsewhere" / "x.xlsx");
#endif
}

TEST(OutputFiles, SaveAtomicallyThroughAPrivateSibling)
{
    orvane::testing::TempDir dir;
    // The folder "sub" does not exist yet, so the save has to create it.
    const auto output = dir / "sub" / "report.xlsx";

    xlsx::NewWorkbook book;
    xlsx::NewSheet& sheet = book.add_sheet("sheet");
    // Both values must stay text: read as a formula the first would evaluate, and read as a number
    // the second would lose its zeros.
    set_string_cell(sheet, 1, 1, "=1+1");
    set_string_cell(sheet, 1, 2, "007");
    atomic_save_workbook(book, output);
    const xlsx::Workbook loaded = load_safe_workbook(output);
    EXPECT_EQ(loaded.sheets()[0].value(1, 1), xlsx::CellValue::of_text("=1+1"));
    EXPECT_EQ(loaded.sheets()[0].value(1, 2), xlsx::CellValue::of_text("007"));

    // A save that fails leaves the old file and no temporary behind.
    xlsx::NewWorkbook bad;
    // Excel forbids a slash in a sheet name. Adding the sheet is accepted, and the error surfaces
    // only when the workbook is saved.
    bad.add_sheet("bad/name");
    EXPECT_THROW(atomic_save_workbook(bad, output), std::exception);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1);
    EXPECT_EQ(load_safe_workbook(output).sheets()[0].value(1, 2), xlsx::CellValue::of_text("007"));

    // Editing a loaded workbook replaces the file in one step.
    xlsx::Workbook edited = load_safe_workbook(output);
    set_string_cell(edited.sheets()[0], 2, 1, "12345");
    // Setting an empty string clears the cell, so it reads back as empty rather than as empty
    // text.
    set_string_cell(edited.sheets()[0], 1, 2, "");
    atomic_save_workbook(edited, output);
    const xlsx::Workbook again = load_safe_workbook(output);
    EXPECT_EQ(again.sheets()[0].value(2, 1), xlsx::CellValue::of_text("12345"));
    EXPECT_TRUE(again.sheets()[0].value(1, 2).is_empty());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1);
#ifndef _WIN32
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

TEST(OutputFiles, ASaveClearsTheFolderOfTemporariesAKilledSaveLeft)
{
    orvane::testing::TempDir dir;
    const std::string stale = ".명세서.xlsx.0123456789abcdef.tmp";
    // The near misses each lack one part of the temporary's pattern: the first has neither leading
    // dot nor digits, the second has no sixteen hex digits, the third has no leading dot.
    const std::vector<std::string> kept = {"명세서.xlsx", ".명세서.xlsx.tmp", "notes.0123456789abcdef.tmp"};
    for (const std::string& name : std::vector<std::string>{stale, kept[0], kept[1], kept[2]})
        std::ofstream(dir / path_from_utf8(name)) << "x";

    xlsx::NewWorkbook book;
    book.add_sheet("sheet");
    // The target differs from the stale file's name, which shows that the sweep covers the whole
    // folder and not just leftovers of the same output.
    atomic_save_workbook(book, dir / "other.xlsx");

    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(utf8_of(entry.path().filename()));
    EXPECT_EQ(names, (std::set<std::string>{kept[0], kept[1], kept[2], "other.xlsx"}));
}

TEST(OutputFiles, ASaveClearsTheFolderOfWorkbookScratchAKilledSaveLeft)
{
    orvane::testing::TempDir dir;
    const auto make = [&](const std::string& relative) {
        const std::filesystem::path path = dir / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "x";
    };
    // A killed save's scratch folder, with part files and without.
    make(".xlsx-parts.0123456789abcdef/tmp.AbCdE12345");
    make(".xlsx-parts.0123456789abcdef/tmp.Zz09aAbB1c");
    std::filesystem::create_directory(dir / ".xlsx-parts.fedcba9876543210");
    // The user's own, however alike.
    const std::vector<std::string> kept = {
        "tmp.AbCdE12345",
        ".xlsx-parts.AAAAAAAAAAAAAAAA/tmp.AbCdE12345",
        ".xlsx-parts.0123456789abcde/tmp.AbCdE12345",
        ".xlsx-parts.1111111111111111/notes.txt",
        ".xlsx-parts.1111111111111111/tmp.AbCdE123456",
        "elsewhere/tmp.AbCdE12345",
    };
    // These survive because of their place, uppercase digits, a folder name with 15 digits instead
    // of 16, a foreign file name, or 11 characters after "tmp." instead of 10.
    for (const std::string& name : kept)
        make(name);
    // In a folder that also holds foreign files, the matching part file goes but the folder and
    // the rest stay.
    make(".xlsx-parts.1111111111111111/tmp.AbCdE12345");
    // A link is never followed into the user's folder; mingw cannot make one.
    std::error_code no_link;
    // The linked folder contains a file with a valid part name, so following the link would delete
    // it and fail the comparison.
    std::filesystem::create_directory_symlink(dir / "elsewhere", dir / ".xlsx-parts.2222222222222222", no_link);
    std::ofstream(dir / ".xlsx-parts.3333333333333333") << "a file";

    xlsx::NewWorkbook book;
    book.add_sheet("sheet");
    atomic_save_workbook(book, dir / "other.xlsx");

    std::set<std::string> names;
    // is_directory() follows links, so the extra test keeps the link itself in the list. Plain
    // folders are skipped, which is why the two scratch folders are checked separately below.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
        if (!entry.is_directory() || entry.is_symlink())
            names.insert(utf8_of(entry.path().lexically_relative(dir.path()).generic_u8string()));
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({"other.xlsx", ".xlsx-parts.3333333333333333"});
    if (!no_link)
        expected.insert(".xlsx-parts.2222222222222222");
    EXPECT_EQ(names, expected);
    EXPECT_FALSE(std::filesystem::exists(dir / ".xlsx-parts.0123456789abcdef"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".xlsx-parts.fedcba9876543210"));
}

#ifdef __linux__
// libxlsxwriter's part files exist only for an instant: the folder they go
// to is watched, and what it names them is what the sweep removes.
TEST(OutputFiles, WorkbookPartsGoIntoTheScratchFolderUnderNamesTheSweepKnows)
{
    orvane::testing::TempDir dir;
    std::vector<std::string> created;
    {
        const xlsx::WorkbookScratch scratch(dir.path());
        // The watch must start after the scratch folder exists and before the write. Events queue
        // up meanwhile, and the non-blocking mode lets the read loop end once the queue is empty
        // instead of hanging.
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, scratch.path().c_str(), IN_CREATE), 0);
        xlsx::NewWorkbook book;
        set_string_cell(book.add_sheet("sheet"), 1, 1, "명세서");
        xlsx::write_new_workbook(book, dir / "book.xlsx", scratch);
        alignas(inotify_event) char events[16384];
        for (ssize_t size; (size = ::read(watch, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                created.emplace_back(event->name);
                // Records vary in length: len counts the name with its padding, so a 16-byte
                // header with a len of 16 advances by 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
    }
    // Without recorded names the sweep check below would prove nothing about them.
    ASSERT_FALSE(created.empty());
    EXPECT_EQ(load_safe_workbook(dir / "book.xlsx").sheets()[0].value(1, 1), xlsx::CellValue::of_text("명세서"));
    // The scratch folder went with its scope.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    const std::filesystem::path left = dir / ".xlsx-parts.0123456789abcdef";
    std::filesystem::create_directory(left);
    // Files are planted under the names really observed, so a part name the sweep does not
    // recognise would keep the folder alive and fail the test.
    for (const std::string& name : created)
        std::ofstream(left / name) << "x";
    xlsx::remove_orphaned_scratch(dir.path());
    EXPECT_FALSE(std::filesystem::exists(left)) << created.front();
}
#endif

} // namespace
} // namespace orvane::excel
