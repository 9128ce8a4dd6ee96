// Runs with a stand-in for a full disk and a read-only folder preloaded
// (tests/support/disk_faults): each operation that writes names the disk's
// fault with its own code, whether SQLite or the file layer met it, and
// leaves everything as it was.
#include "backup/backup.h"
#include "backup/backup_crypto.h"
#include "backup_fixture.h"
#include "common/coded_error.h"
#include "excel_fixtures/notice_workbooks.h"
#include "platform/files.h"
#include "support/source_tree.h"
#include "workflows/notice_import.h"
#include "workflows/reporting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace orvane::workflows {
namespace {

namespace fs = std::filesystem;
using backup::testing::SAMPLE_INSTRUCTORS;

// Shared by the backup and the restore, so that the restore gets past the password and on to the
// disk's fault.
const std::string PASSWORD = "백업 암호 2025";

// The code `action` fails with, "uncoded" for a failure without one (as
// the database's raw errors were), "no error" when it succeeds.
std::string code_of(const std::function<void()>& action)
{
    // The coded handler has to stand before the general one, or a coded error that is also a
    // std::exception would be reported as "uncoded".
    try {
        action();
    } catch (const CodedError& error) {
        return error.code();
    } catch (const std::exception&) {
        return "uncoded";
    }
    return "no error";
}

// The fault the preloaded library plays under `folder` while it lives.
class DiskFault {
  public:
    // The folder must already exist, because fs::canonical throws otherwise; it also resolves
    // symbolic links, so the variable holds the real path.
    DiskFault(const char* variable, const fs::path& folder) : variable_(variable)
    {
        ::setenv(variable_, fs::canonical(folder).c_str(), 1);
    }
    // Clearing the variable here ends the fault even when an assertion leaves the scope early. It
    // is removed, not set back, so two faults on the same variable must not be nested.
    ~DiskFault() { ::unsetenv(variable_); }
    // A copy's destructor would clear the variable while the original is still meant to hold the
    // fault.
    DiskFault(const DiskFault&) = delete;
    DiskFault& operator=(const DiskFault&) = delete;

  private:
    // Just the pointer is kept, so the name must outlive the fault, as the string literals below
    // do.
    const char* variable_;
};

constexpr const char* FULL = "ORVANE_FULL_FOLDER";
constexpr const char* READ_ONLY = "ORVANE_READ_ONLY_FOLDER";

// Returns bare names in whatever order the folder yields them, so comparing the result with a list
// is reliable for a single file at most.
std::vector<fs::path> files_in(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path().filename());
    return files;
}

// Keeps the register in one folder and the written files in another, so a fault can strike either
// one while the other still works.
class DiskFaults : public ::testing::Test {
  protected:
    void SetUp() override
    {
        home.create(SAMPLE_INSTRUCTORS, "하늘초등학교");
        fs::create_directories(work);
        {
            // The stand-in only acts when it is preloaded.
            const DiskFault fault(FULL, work);
            // A fatal failure in SetUp keeps the test body from running, so a run without the
            // preloaded library stops here and not with misleading results later.
            ASSERT_EQ(code_of([&] { backup(); }), "disk_full") << "run with the disk faults preloaded";
        }
    }

    void backup() const
    {
        // The smallest allowed iteration count keeps deriving the key quick, as every test makes
        // at least one backup attempt.
        backup::create_backup(home.repository(), work / "b.vrnbak", PASSWORD, backup::MIN_PBKDF2_ITERATIONS);
    }

    void save_payment() const
    {
        // Uses the first listed instructor, so the register must not be empty.
        const domain::MonthlyPayment payment{
            .instructor_id = home.repository().list_instructors().front().id,
            .year_month = domain::YearMonth::parse("2025-03"),
            .gross_payment = domain::WonAmount(1'000'000),
        };
        home.repository().save_monthly_payments_bulk(std::span(&payment, 1));
    }

    // Declared first because the two members below build their paths from it; it is also destroyed
    // last, after the register inside it.
    orvane::testing::TempDir dir;
    backup::testing::DataFolder home{dir / "home", 0x21};
    fs::path work = dir / "work";
};

TEST_F(DiskFaults, ABackupIntoAFolderThatRefusesWritesLeavesNoFile)
{
    for (const char* variable : {FULL, READ_ONLY}) {
        const DiskFault fault(variable, work);
        // This compares pointers, not text, which works because the loop takes its values from the
        // same two constants.
        EXPECT_EQ(code_of([&] { backup(); }), variable == FULL ? "disk_full" : "folder_not_writable");
        EXPECT_TRUE(files_in(work).empty()) << variable;
    }
    // The failed attempts, including the one in SetUp, must not be recorded as a completed backup.
    EXPECT_FALSE(home.repository().has_completed_backup());
}

TEST_F(DiskFaults, APaymentSaveOnAFullOrReadOnlyDataFolderChangesNothing)
{
    const std::size_t saved = home.repository().list_all_monthly_payments().size();
    for (const char* variable : {FULL, READ_ONLY}) {
        const DiskFault fault(variable, home.paths().data_dir);
        EXPECT_EQ(code_of([&] { save_payment(); }), variable == FULL ? "disk_full" : "folder_not_writable");
    }
    EXPECT_EQ(home.repository().list_all_monthly_payments().size(), saved);
    // The same save goes through once the fault is gone, so the refusals came from the disk and
    // left nothing behind that blocks a retry.
    save_payment();
    EXPECT_EQ(home.repository().list_all_monthly_payments().size(), saved + 1);
}

TEST_F(DiskFaults, ARestoreOntoAFullDataFolderKeepsTheCurrentRegister)
{
    backup();
    // Saved after the backup, so the backup lacks this payment: a restore that went through even
    // partly would show in the count below.
    save_payment();
    const std::size_t saved = home.repository().list_all_monthly_payments().size();
    const auto instructors = home.instructors();
    {
        const DiskFault fault(FULL, home.paths().data_dir);
        EXPECT_EQ(
            code_of([&] { backup::restore_backup(home.repository(), home.paths(), work / "b.vrnbak", PASSWORD); }),
            "disk_full");
    }
    for (const fs::path& file : files_in(home.paths().data_dir))
        EXPECT_FALSE(platform::is_temporary_sibling_name(file)) << file;
    EXPECT_EQ(home.instructors(), instructors);
    EXPECT_EQ(home.repository().list_all_monthly_payments().size(), saved);
}

TEST_F(DiskFaults, AReportSaveIntoAFullFolderKeepsTheEarlierReport)
{
    const fs::path template_file = dir / "template.xlsx";
    fs::copy_file(orvane::testing::source_file("resources/monthly-report-template-v1.xlsx"), template_file);
    home.repository().add_expense_rate(domain::ExpenseRate::parse("0.25"), domain::YearMonth::parse("2024-01"));
    save_payment();
    const fs::path output = work / "report.xlsx";
    const auto generate = [&] {
        generate_monthly_report_from_storage(home.repository(), domain::YearMonth::parse("2025-03"), template_file,
                                             output);
    };
    // A run without a fault proves that the inputs are good and leaves the report that the failing
    // runs must not touch.
    generate();
    const Bytes earlier = platform::read_file(output);
    for (const char* variable : {FULL, READ_ONLY}) {
        const DiskFault fault(variable, work);
        EXPECT_EQ(code_of(generate), variable == FULL ? "disk_full" : "folder_not_writable");
    }
    // Comparing the whole listing also catches a leftover temporary file next to the report.
    EXPECT_EQ(files_in(work), std::vector<fs::path>{"report.xlsx"});
    EXPECT_EQ(platform::read_file(output), earlier);
}

TEST_F(DiskFaults, ANoticeApprovalOnAFullDataFolderStoresNothing)
{
    const fs::path notice = work / "notice.xlsx";
    fixtures::write_fixture_workbook(notice, {fixtures::employment_notice_sheet(20)});
    // The notice is read before the fault begins, so the approval is what meets the full disk.
    const NoticeImportPreview preview = preview_notice_import(home.repository(), InsuranceType::EMPLOYMENT,
                                                              domain::YearMonth::parse("2025-03"), notice);
    {
        const DiskFault fault(FULL, home.paths().data_dir);
        EXPECT_EQ(code_of([&] { approve_notice_import(home.repository(), preview, {}, {}); }), "disk_full");
    }
    EXPECT_TRUE(list_active_notice_batches(home.repository()).empty());
    // The same preview can be approved again, as the failed attempt neither used it up nor stored
    // a batch.
    approve_notice_import(home.repository(), preview, {}, {});
    EXPECT_EQ(list_active_notice_batches(home.repository()).size(), 1U);
}

} // namespace
} // namespace orvane::workflows
