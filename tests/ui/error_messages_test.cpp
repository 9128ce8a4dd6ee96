/*
 * Checks how a failure becomes the sentence shown to a clerk. A known code gives its message from
 * the table, a code-shaped text without a message is shown after a fixed prefix, and the rest
 * gives one generic text. The last two tests go over the table itself: the shape of its rows, and
 * whether chosen messages name the action to take.
 */
#include "ui/common/error_messages.h"

#include "common/coded_error.h"
#include "domain/errors.h"
#include "storage/paths.h"
#include "storage/schema.h"
#include "ui/common/repository_page.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvane::ui {
namespace {

// Compared in full, so a new wording in the program has to be repeated here.
const QString GENERIC = QStringLiteral("작업을 완료하지 못했습니다. 입력 파일과 값을 확인한 뒤 다시 시도하세요.");

// Stands in for the database engine's failures, which carry no code.
class EngineFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

TEST(FriendlyError, TableCodeGivesItsMessage)
{
    EXPECT_EQ(friendly_error(domain::DomainError("month_is_closed")),
              QStringLiteral("마감된 월은 수정하거나 다시 반영할 수 없습니다."));
    EXPECT_EQ(friendly_error(PageError("storage_not_connected")), QStringLiteral("로컬 저장소에 연결되지 않았습니다."));
}

TEST(FriendlyError, CodeShapedCodeWithoutMessageShowsTheCode)
{
    EXPECT_EQ(friendly_error(domain::DomainError("invalid_audit_code")),
              QStringLiteral("작업을 완료하지 못했습니다. 오류 코드: invalid_audit_code"));
    // 64 characters are still shown as a code; the case with 65 below falls back to the generic
    // text.
    EXPECT_EQ(friendly_error(CodedError(std::string(64, 'a'))),
              QStringLiteral("작업을 완료하지 못했습니다. 오류 코드: ") + QString(64, QLatin1Char('a')));
}

TEST(FriendlyError, AnythingElseGivesTheGenericText)
{
    EXPECT_EQ(friendly_error(EngineFailure("CHECK constraint failed: instructors")), GENERIC);
    // The text has the shape of a code but comes in a plain runtime_error, so the type of the
    // exception counts as well as its text.
    EXPECT_EQ(friendly_error(EngineFailure("expense_rate_period_overlap")), GENERIC) << "trigger texts are not codes";
    EXPECT_EQ(friendly_error(domain::DomainError("Invalid value given")), GENERIC);
    // Differs from the known month_is_closed only in its first letter: one capital is enough to
    // lose the message.
    EXPECT_EQ(friendly_error(domain::DomainError("Month_is_closed")), GENERIC);
    EXPECT_EQ(friendly_error(domain::DomainError(std::string(65, 'a'))), GENERIC);
    EXPECT_EQ(friendly_error(domain::DomainError("")), GENERIC);
    EXPECT_EQ(friendly_error(storage::StoragePathError("local_app_data_unavailable")), GENERIC);
    EXPECT_EQ(friendly_error(storage::SchemaError("unsupported_schema_version")), GENERIC);
    // A pointer may hold something that is no std::exception, here an int. The next case shows
    // that a coded error inside a pointer keeps its message.
    EXPECT_EQ(friendly_error(std::make_exception_ptr(42)), GENERIC);
    EXPECT_EQ(friendly_error(std::make_exception_ptr(domain::DomainError("invalid_date"))),
              QStringLiteral("날짜를 YYYY-MM-DD 형식으로 입력하세요."));
}

TEST(ErrorMessages, EveryRowIsCodeShapedWithAMessage)
{
    for (const auto& row : ERROR_MESSAGES) {
        EXPECT_TRUE(is_code_shaped(row.code)) << row.code;
        EXPECT_FALSE(row.message.empty()) << row.code;
        // The lookup must lead back to the same row, so a code entered twice with different
        // messages fails here.
        EXPECT_EQ(error_message(row.code), row.message);
    }
    EXPECT_FALSE(error_message("invalid_audit_code")) << "a programming fault keeps the coded fallback";
}

TEST(ErrorMessages, SlipsAClerkMakesSayWhatToDo)
{
    // Opening the other insurance's notice, a changed or wrong workbook, a
    // file another program holds, a rate the month lacks: each names what
    // to do, where the bare code told the clerk nothing.
    const struct {
        const char* code;
        const char* advice;
    } slips[] = {
        {"employment_notice_looks_industrial", "보험을 산재보험으로 바꾼 뒤 다시 미리보기하세요."},
        {"industrial_notice_looks_employment", "보험을 고용보험으로 바꾼 뒤 다시 미리보기하세요."},
        {"expense_rate_missing", "설정 화면의 '적용 이력 추가'"},
        {"required_header_missing", "양식의 열 제목은 고치지 마세요."},
        {"declared_total_mismatch", "그대로 선택하세요."},
        {"file_replace_failed", "엑셀에서 열려 있으면 닫거나"},
        {"invalid_expense_rate", "예: 16.5"},
        {"expense_rate_start_not_after_latest", "더 뒤의 달을 고르세요."},
        {"notice_duplicate_instructor_match", "한 강사는 한 행에만 연결하세요."},
    };
    for (const auto& slip : slips) {
        const auto message = error_message(slip.code);
        ASSERT_TRUE(message) << slip.code;
        // Only a fragment is looked for, so the rest of a message can be reworded freely.
        EXPECT_NE(message->find(slip.advice), std::string_view::npos) << slip.code;
        EXPECT_NE(friendly_error(CodedError(slip.code)).indexOf(QString::fromUtf8(slip.advice)), -1);
    }
}

} // namespace
} // namespace orvane::ui
