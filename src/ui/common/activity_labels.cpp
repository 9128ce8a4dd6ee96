/*
 * Turns stored codes into the Korean text a user reads. Two fixed tables pair codes with words,
 * and one shared lookup serves both; a code that a table lacks comes back unchanged, so an unknown
 * event still shows something. Event labels start from the table's words and may gain a prefix or
 * suffix from the detail code, while restore point causes and file sizes are worked out without
 * the tables. Nothing here changes after start-up, so the calls need no order.
 */
#include "ui/common/activity_labels.h"

#include <array>

namespace orvane::ui {

namespace {

// Both members refer to string literals, so the codes handed out as views stay valid for the life
// of the program.
struct Label {
    std::string_view code;
    const char* text;
};

// The size has to match the entries: one entry too many does not compile, and one too few leaves a
// blank code that audit_event_types would return. That function also keeps this order.
constexpr std::array<Label, 24> EVENT_TYPES = {{
    {"app_data_reset", "모든 업무 데이터 초기화"},
    {"backup_created", "암호 백업 생성"},
    {"backup_restored", "암호 백업 복원"},
    {"expense_rate_created", "필요경비율 추가"},
    {"instructor_created", "강사 등록"},
    {"instructor_deleted", "강사 삭제"},
    {"instructor_ledger_linked", "근로자원부번호 연결"},
    {"instructor_retired", "강사 계약 종료"},
    {"instructor_updated", "강사 수정"},
    {"manual_payment_created", "납부·반납 입력"},
    {"manual_payment_deleted", "납부·반납 취소"},
    {"monthly_payment_created", "지급·공제 등록"},
    {"monthly_payment_deleted", "지급·공제 취소"},
    {"monthly_payment_updated", "지급·공제 수정"},
    {"monthly_report_created", "월보수 신고서 생성"},
    {"monthly_report_regenerated", "월보수 신고서 다시 생성"},
    {"notice_batch_cancelled", "고지 반영 취소"},
    {"notice_batch_imported", "고지 반영"},
    {"notice_batch_replaced", "고지 교체"},
    {"opening_balance_created", "기초잔액 등록"},
    {"opening_balance_deleted", "기초잔액 삭제"},
    {"opening_balance_updated", "기초잔액 수정"},
    {"restore_point_returned", "복원 지점으로 되돌리기"},
    {"work_acknowledged", "월보수 신고 완료 확인"},
}};

constexpr std::array<Label, 11> ENTITY_TYPES = {{
    {"application", "프로그램"},
    {"backup", "암호 백업"},
    {"database", "데이터베이스"},
    {"expense_rate", "필요경비율"},
    {"import_batch", "고지 반영"},
    {"instructor", "강사"},
    {"manual_payment", "납부·반납"},
    {"monthly_payment", "지급·공제"},
    {"monthly_report", "월보수 신고서"},
    {"opening_balance", "기초잔액"},
    {"work", "업무 확인"},
}};

// The size is deduced, so tables of different lengths share this search.
template <std::size_t N> QString label_of(const std::array<Label, N>& labels, std::string_view code)
{
    for (const Label& label : labels) {
        if (label.code == code)
            return QString::fromUtf8(label.text);
    }
    // A string_view need not end in a null character, so its length is passed too.
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
}

// The trailing space is part of the word: when neither prefix matches, the empty result joins to a
// label without leaving a gap.
QString insurance_word(std::string_view detail_code)
{
    if (detail_code.starts_with("employment"))
        return QStringLiteral("고용보험 ");
    if (detail_code.starts_with("industrial"))
        return QStringLiteral("산재보험 ");
    return {};
}

} // namespace

std::vector<std::string_view> audit_event_types()
{
    std::vector<std::string_view> types;
    for (const Label& label : EVENT_TYPES)
        types.push_back(label.code);
    return types;
}

QString audit_event_type_label(std::string_view event_type)
{
    return label_of(EVENT_TYPES, event_type);
}

// The first matching rule decides, and an event or detail that no rule picks out keeps its plain
// table label. For example, "instructor_ledger_linked" with "industrial_relinked" becomes "산재보험
// 근로자원부번호 연결 (변경)".
QString audit_event_label(std::string_view event_type, std::string_view detail_code)
{
    if (event_type == "instructor_created" && detail_code == "monthly_report_import")
        return QStringLiteral("강사 일괄 등록");
    if (event_type.starts_with("notice_batch_"))
        return insurance_word(detail_code) + audit_event_type_label(event_type);
    const QString label = audit_event_type_label(event_type);
    if (event_type == "instructor_ledger_linked")
        return insurance_word(detail_code) + label +
               (detail_code.ends_with("_relinked") ? QStringLiteral(" (변경)") : QString());
    if (event_type == "instructor_deleted" && detail_code == "deleted_with_history")
        return label + QStringLiteral(" (이력 포함)");
    // The table's label names payment and return together, so it is replaced here by the one that
    // applies: "employment_personal_return" gives "고용보험 개인 반납 입력", and a detail with any other
    // ending reads as "납부".
    if (event_type == "manual_payment_created") {
        const QString kind =
            detail_code.ends_with("personal_return") ? QStringLiteral("개인 반납") : QStringLiteral("납부");
        return insurance_word(detail_code) + kind + QStringLiteral(" 입력");
    }
    if (event_type.starts_with("opening_balance_") && detail_code == "excel")
        return label + QStringLiteral(" (엑셀)");
    return label;
}

QString audit_entity_label(std::string_view entity_type)
{
    return label_of(ENTITY_TYPES, entity_type);
}

QString restore_point_cause_label(storage::RestorePointCause cause)
{
    using storage::RestorePointCause;
    // There is no default case, so a compiler with switch warnings on can point out a new cause
    // that has no label; a value outside the cases gets an empty string.
    switch (cause) {
    case RestorePointCause::employment_notice_approval:
        return QStringLiteral("고용보험 고지 반영 전");
    case RestorePointCause::industrial_notice_approval:
        return QStringLiteral("산재보험 고지 반영 전");
    case RestorePointCause::employment_notice_cancellation:
        return QStringLiteral("고용보험 고지 반영 취소 전");
    case RestorePointCause::industrial_notice_cancellation:
        return QStringLiteral("산재보험 고지 반영 취소 전");
    case RestorePointCause::instructor_import:
        return QStringLiteral("강사 일괄 등록 전");
    case RestorePointCause::opening_balance_import:
        return QStringLiteral("기초잔액 일괄 등록 전");
    case RestorePointCause::backup_restore:
        return QStringLiteral("암호 백업 복원 전");
    case RestorePointCause::restore_point_return:
        return QStringLiteral("복원 지점으로 되돌리기 전");
    case RestorePointCause::data_reset:
        return QStringLiteral("모든 업무 데이터 초기화 전");
    case RestorePointCause::daily:
        return QStringLiteral("하루 첫 실행");
    }
    return {};
}

QString file_size_text(std::uintmax_t bytes)
{
    constexpr double MB = 1000.0 * 1000.0;
    if (bytes < 100'000)
        return QStringLiteral("%1 KB").arg(static_cast<double>(bytes) / 1000.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / MB, 0, 'f', 1);
}

} // namespace orvane::ui
