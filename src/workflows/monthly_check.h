#pragma once

// The month's to-do list: what is missing, what needs a look and which steps
// of the month are not done yet, as findings with fixed codes C1 to C9.

#include "domain/values.h"
#include "workflows/insurance_type.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::storage {
class InsuranceRepository;
}

namespace orvane::workflows {

inline constexpr std::int64_t NOTICE_DIFFERENCE_ALERT_WON = 10000;

inline constexpr std::string_view SEVERITY_MISSING = "missing";
inline constexpr std::string_view SEVERITY_ATTENTION = "attention";
inline constexpr std::string_view SEVERITY_PROGRESS = "progress";

struct LabelledCode {
    std::string_view code;
    std::string_view text;
};

inline constexpr LabelledCode SEVERITY_LABELS[] = {
    {SEVERITY_MISSING, "누락 의심"},
    {SEVERITY_ATTENTION, "확인 필요"},
    {SEVERITY_PROGRESS, "진행 상태"},
};

inline constexpr LabelledCode FINDING_LABELS[] = {
    {"C1", "지급자료 누락 의심"},    {"C2", "월보수 신고 미생성"}, {"C3", "고지 미도착 (취득신고 누락 의심)"},
    {"C4", "고지 미반영"},           {"C5", "고지 미매칭 행"},     {"C6", "고지만 있고 공제가 없음"},
    {"C7", "계약 종료 경과 미퇴직"}, {"C8", "필요경비율 없음"},    {"C9", "월 차액이 큼"},
};

inline constexpr LabelledCode FINDING_DETAILS[] = {
    {"C1", "이 달 지급·공제 입력이 없습니다. 실제로 강의가 없었다면 넘어가도 됩니다."},
    {"C2", "이 달 월보수 신고 파일을 아직 만들지 않았습니다."},
    {"C3", "공제는 했는데 이 달 고지에 이 강사가 없습니다. 공단 취득신고 여부를 확인하세요."},
    {"C4", "이 달 고지를 아직 반영하지 않았습니다."},
    {"C5", "연결되지 않은 고지 행이 있습니다. 납부 반납내역에서 해당 고지 반영을 취소한 뒤 다시 미리보기하고 강사를 "
           "연결하세요."},
    {"C6", "고지에는 있는데 이 달 지급·공제가 없습니다."},
    {"C7", "계약 종료일이 지났습니다. 강사 관리에서 퇴직 처리하세요."},
    {"C8", "이 달에 적용할 필요경비율이 없습니다. 설정에서 등록하세요."},
    {"C9", "공제액과 고지 반영액의 차이가 큽니다. 금액을 확인하세요."},
};

// The text of `code` in one of the tables above; empty for an unknown code.
std::string_view severity_label(std::string_view severity);
std::string_view finding_label(std::string_view code);
std::string_view finding_detail(std::string_view code);

struct MonthlyCheckFinding {
    std::string code;
    std::string severity;
    std::optional<std::int64_t> instructor_id;
    std::optional<std::string> instructor_name;
    std::optional<std::string> course;
    std::optional<InsuranceType> insurance_type;
    std::optional<std::int64_t> amount;

    friend bool operator==(const MonthlyCheckFinding&, const MonthlyCheckFinding&) = default;
};

struct MonthlyCheckResult {
    domain::YearMonth year_month;
    std::vector<MonthlyCheckFinding> findings;
    std::int64_t missing_count = 0;
    std::int64_t attention_count = 0;
    std::int64_t progress_count = 0;
};

// Reads only. A missing expense rate becomes finding C8; any other failure
// (an overlapping rate, unreadable protected fields) propagates.
MonthlyCheckResult run_monthly_check(const storage::InsuranceRepository& repository, const domain::YearMonth& target,
                                     std::int64_t difference_threshold = NOTICE_DIFFERENCE_ALERT_WON);

} // namespace orvane::workflows
