// Going back to a restore point from the settings page, and the activity log.

#include "storage/audit_log.h"
#include "storage/test_protector.h"
#include "support/page_fixture.h"
#include "ui/common/activity_labels.h"
#include "ui/pages/activity_log_dialog.h"
#include "ui/pages/notice_tab.h"
#include "ui/pages/settings_page.h"
#include "workflows/notice_import.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace orvane::ui {
namespace {

using testing::neutral;
using testing::status_line;

// The range covers the precomposed Hangul syllables. One of them is enough, so a label that mixes
// Korean with Latin letters or digits passes.
bool has_hangul(const QString& text)
{
    static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7A3}]"));
    return text.contains(hangul);
}

class RestorePointsPageTest : public ::testing::Test {
  protected:
    RestorePointsPageTest()
    {
        storage::ensure_directories(paths_);
        repository_.emplace(paths_.database, storage::testing::reversible_protector(),
                            std::make_shared<const storage::RestorePoints>(
                                paths_.restore_points_dir(),
                                storage::RestorePointLimits{.database_multiple = 1000, .min_free_bytes = 0}));
        repository_->initialize();
        // This name is the marker the tests follow: a reset removes it and going back to the point
        // brings it back.
        repository_->set_setting("organization_name", "한빛초");
    }

    // Built at the first call, so a test can change the repository before the page reads it. Later
    // calls return the same page, which then has to refresh itself.
    SettingsPage& page()
    {
        if (!page_) {
            page_.emplace(&*repository_, paths_, dialogs_);
            page_->show();
        }
        return *page_;
    }
    const SettingsPage::Controls& ui() { return page().controls(); }

    void select_point(int row) { ui().restore_points->selectRow(row); }

    // The order matters: the paths come from the folder, the repository from the paths, and the
    // page uses the repository. Destruction runs the other way, so the page goes first and the
    // folder last.
    orvane::testing::TempDir dir_;
    const storage::AppDataPaths paths_ = storage::resolve_app_data_paths(dir_.path());
    std::optional<storage::InsuranceRepository> repository_;
    testing::RecordingDialogs dialogs_;
    std::optional<SettingsPage> page_;
};

TEST_F(RestorePointsPageTest, GoesBackInOneConfirmedClickAndForwardAgain)
{
    // The reset makes a restore point before it erases, which is the single row expected below.
    repository_->reset_all_data();
    ASSERT_EQ(repository_->get_setting("organization_name"), std::nullopt);
    ASSERT_EQ(ui().restore_points->rowCount(), 1);
    // Column 1 holds the cause and column 2 the size with one decimal, such as "1.5 MB".
    EXPECT_EQ(ui().restore_points->item(0, 1)->text(), QStringLiteral("모든 업무 데이터 초기화 전"));
    EXPECT_TRUE(ui().restore_points->item(0, 2)->text().contains(
        QRegularExpression(QStringLiteral("^[0-9]+\\.[0-9] (KB|MB)$"))));

    // Declined: nothing changes.
    select_point(0);
    // Answers are queued before the click, because the click opens the dialog and runs to its end
    // before it returns.
    dialogs_.confirm_answers = {false};
    ui().return_to_point->click();
    EXPECT_EQ(status_line(page().status()), neutral("되돌리기를 취소했습니다."));
    EXPECT_EQ(repository_->get_setting("organization_name"), std::nullopt);

    // Created after the declined attempt, so it counts only the confirmed return.
    QSignalSpy reset(&page(), &RepositoryPage::data_reset);
    select_point(0);
    dialogs_.confirm_answers = {true};
    ui().return_to_point->click();
    EXPECT_EQ(repository_->get_setting("organization_name"), "한빛초");
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(status_line(page().status()).kind, QStringLiteral("statusSuccess"));
    // The page shows the restored name without being reopened.
    EXPECT_EQ(ui().organization_name->text(), QStringLiteral("한빛초"));

    // The newest point holds the state just left: forward again.
    ASSERT_EQ(ui().restore_points->rowCount(), 2);
    EXPECT_EQ(ui().restore_points->item(0, 1)->text(), QStringLiteral("복원 지점으로 되돌리기 전"));
    select_point(0);
    dialogs_.confirm_answers = {true};
    ui().return_to_point->click();
    // The second return leads back to the erased state, so the name is absent again: going back is
    // itself undoable.
    EXPECT_EQ(repository_->get_setting("organization_name"), std::nullopt);
}

TEST_F(RestorePointsPageTest, ANoticeApprovalIsUndoneFromTheSettingsPageAndRedone)
{
    storage::InstructorCreate instructor;
    instructor.name = "다른이름";
    instructor.resident_number = "850307-1234567";
    instructor.birth_date = "1985-03-07";
    instructor.course = "코딩";
    instructor.qualification_date = "2025-03-01";
    instructor.contract_start = "2025-03-01";
    instructor.employment_worker_ledger_no = "12345678901";
    repository_->create_instructor(instructor);
    {
        // The tab lives in a block of its own and is gone before the settings page puts another
        // state of the register in place.
        NoticeTab notices(&*repository_, dialogs_);
        notices.show();
        const auto file = dir_ / "notice.xlsx";
        fixtures::write_fixture_workbook(file, {fixtures::employment_notice_sheet(1)});
        notices.controls().insurance->setCurrentIndex(
            notices.controls().insurance->findText(QStringLiteral("고용보험")));
        notices.controls().month->setText(QStringLiteral("2025-03"));
        // Must be queued before select_file is clicked, which takes it as the chosen file; preview
        // and approval then work on that file.
        dialogs_.path_answers.push_back(QString::fromStdString(file.string()));
        notices.controls().select_file->click();
        notices.controls().preview->click();
        notices.controls().approve->click();
    }
    ASSERT_EQ(workflows::list_active_notice_batches(*repository_).size(), 1u);

    // The log shows the approval, with the point made before it.
    {
        // The callback receives the restore point of a row when its go-back button is used. This
        // test only reads the model, so it is not called here.
        ActivityLogDialog log(*repository_, [](const storage::RestorePoint&) { return false; });
        // The newest event comes first, so the approval is row 0 even though the instructor was
        // created earlier.
        ASSERT_GE(log.model().rowCount(), 1);
        EXPECT_EQ(log.model().index(0, ActivityLogModel::EVENT).data().toString(),
                  QStringLiteral("고용보험 고지 반영"));
        EXPECT_FALSE(log.model().index(0, ActivityLogModel::POINT).data().toString().isEmpty());
    }

    // This is the first use of ui(), so the page is created only now and lists the point made
    // before the approval.
    ASSERT_GE(ui().restore_points->rowCount(), 1);
    EXPECT_EQ(ui().restore_points->item(0, 1)->text(), QStringLiteral("고용보험 고지 반영 전"));
    select_point(0);
    dialogs_.confirm_answers = {true};
    ui().return_to_point->click();
    EXPECT_TRUE(workflows::list_active_notice_batches(*repository_).empty());

    select_point(0); // the state just left
    dialogs_.confirm_answers = {true};
    ui().return_to_point->click();
    // The batch withdrawn by the first return is active again after the second.
    EXPECT_EQ(workflows::list_active_notice_batches(*repository_).size(), 1u);
}

TEST_F(RestorePointsPageTest, GoingBackAsksForAPointFirst)
{
    repository_->reset_all_data();
    // Leaves the table with a row but no selection, so the request for a point is not due to an
    // empty list.
    ui().restore_points->clearSelection();
    ui().return_to_point->click();
    EXPECT_TRUE(status_line(page().status()).text.contains(QStringLiteral("복원 지점을 목록에서 선택")));
    // No confirmation may open before a point has been chosen.
    EXPECT_TRUE(dialogs_.asked.empty());
}

TEST_F(RestorePointsPageTest, EveryEventKindReadsInKorean)
{
    // Each type is paired with each detail, including pairs that may not belong together, so a
    // label must stay Korean whatever the detail is. A type that fell back to its English code
    // would fail.
    for (const std::string_view type : audit_event_types()) {
        EXPECT_TRUE(has_hangul(audit_event_type_label(type))) << type;
        for (const char* detail : {"employment", "industrial_relinked", "excel", "monthly_report_import", "completed"})
            EXPECT_TRUE(has_hangul(audit_event_label(type, detail))) << type << " " << detail;
    }
    // Here the detail decides the wording: "employment" puts "고용보험" into the label.
    EXPECT_EQ(audit_event_label("notice_batch_imported", "employment"), QStringLiteral("고용보험 고지 반영"));
    EXPECT_EQ(audit_event_label("instructor_updated", "updated"), QStringLiteral("강사 수정"));
    EXPECT_EQ(audit_event_label("backup_created", "completed"), QStringLiteral("암호 백업 생성"));
    for (const storage::RestorePointCause cause : storage::ALL_RESTORE_POINT_CAUSES)
        EXPECT_TRUE(has_hangul(restore_point_cause_label(cause))) << storage::cause_code(cause);
}

TEST_F(RestorePointsPageTest, TheLogPagesFiltersAndReachesThePointBeforeAnEvent)
{
    // Creating the instructor logs the first event of the trail, and its id ties the update below
    // to a name.
    const std::int64_t named = repository_->create_instructor(storage::InstructorCreate{
        .name = "가람",
        .resident_number = "900101-1234567",
        .birth_date = "1990-01-01",
        .course = "방과후 코딩",
        .occupation_code = 981,
        .contract_start = "2024-03-01",
    });
    {
        // A long trail, written the way the stores write it.
        storage::WriteSession session = repository_->write_session();
        // The entries share one write session, so they take effect together at the commit and the
        // dialog below sees them all.
        storage::AuditLog log(session);
        for (int i = 0; i < 1000; ++i)
            log.append("monthly_payment_created", "monthly_payment", i + 1, "created");
        // Appended last so that it becomes row 0, where the model must turn the instructor's id
        // into "가람".
        log.append("instructor_updated", "instructor", named, "updated");
        session.commit();
    }

    ActivityLogDialog dialog(*repository_, [](const storage::RestorePoint&) { return false; });
    ActivityLogModel& model = dialog.model();
    // One creation, 1000 payments and one update make 1002. The total counts the matching events,
    // while rowCount counts only the rows loaded so far.
    EXPECT_EQ(model.total(), 1002);
    EXPECT_EQ(model.rowCount(), ActivityLogModel::PAGE_SIZE);
    EXPECT_EQ(model.index(0, ActivityLogModel::EVENT).data().toString(), QStringLiteral("강사 수정"));
    EXPECT_EQ(model.index(0, ActivityLogModel::NAME).data().toString(), QStringLiteral("가람"));
    // This is what a view calls when it is scrolled to the end; each call adds one page.
    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 2 * ActivityLogModel::PAGE_SIZE);
    EXPECT_EQ(dialog.count()->text(), QStringLiteral("1002건"));

    const int updates = dialog.kind_filter()->findText(QStringLiteral("강사 수정"));
    // findText gives -1 for a missing entry, and setting that index would select nothing.
    ASSERT_GE(updates, 0);
    dialog.kind_filter()->setCurrentIndex(updates);
    EXPECT_EQ(model.total(), 1);
    ASSERT_GE(dialog.month_filter()->count(), 2);
    // Index 0 lifts the kind filter, so the month is tested alone. The trail was written just now,
    // so this month holds all 1002 events.
    dialog.kind_filter()->setCurrentIndex(0);
    dialog.month_filter()->setCurrentIndex(1); // this month
    EXPECT_EQ(model.total(), 1002);

    // The reset's row reaches the point made before it.
    repository_->reset_all_data();
    bool asked = false;
    // A new dialog, since the reset cleared the earlier trail and left only its own event. The
    // callback records whether the point it gets is the one made for the reset.
    ActivityLogDialog after_reset(*repository_, [&](const storage::RestorePoint& point) {
        asked = point.cause == storage::RestorePointCause::data_reset;
        return false;
    });
    ASSERT_EQ(after_reset.model().total(), 1);
    EXPECT_EQ(after_reset.model().index(0, ActivityLogModel::EVENT).data().toString(),
              QStringLiteral("모든 업무 데이터 초기화"));
    EXPECT_FALSE(after_reset.model().index(0, ActivityLogModel::POINT).data().toString().isEmpty());
    // Disabled until a row with a restore point is selected; selecting row 0 enables it.
    EXPECT_FALSE(after_reset.go_back_button()->isEnabled());
    after_reset.table()->selectRow(0);
    ASSERT_TRUE(after_reset.go_back_button()->isEnabled());
    after_reset.go_back_button()->click();
    EXPECT_TRUE(asked);
}

} // namespace
} // namespace orvane::ui
