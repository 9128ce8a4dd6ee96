/*
 * Works out which reminders are due on a given date from the stored instructors and the work
 * acknowledgements. One read session serves the whole pass: the listings are read first, each is
 * tested alone for at most one reminder, and the acknowledgement of the previous month is looked
 * up last. Both entry points share this path; the shorter one only opens the session itself.
 */
#include "workflows/reminders.h"

#include "domain/values.h"
#include "storage/instructor_listing.h"
#include "storage/repository.h"

namespace orvane::workflows {

namespace {

constexpr std::string_view SEPARATOR = " · ";
constexpr int AFTER_SCHOOL_INSTRUCTOR = 951;

// Only the name of an instructor who is reminded of is unprotected.
std::optional<Reminder> instructor_reminder(const storage::InsuranceRepository& repository,
                                            const storage::InstructorListing& instructor,
                                            const std::string& current_month)
{
    // Only after-school instructors are filed with the agency one by one.
    if (instructor.occupation_code != AFTER_SCHOOL_INSTRUCTOR) {
        return std::nullopt;
    }
    const auto who = [&] {
        return storage::listed_name(repository.protector(), instructor) + std::string(SEPARATOR) + instructor.course;
    };
    // An uninsured instructor is settled here either way, so the loss check below sees only
    // insured ones.
    if (!instructor.employment_insured) {
        if (instructor.status != "active") {
            return std::nullopt;
        }
        return Reminder{std::string(KIND_ACQUISITION), "고용보험 취득신고", who(), instructor.id};
    }
    // The year and month are compared as text and the day plays no part: on 2025-03-05 a contract
    // ending 2025-03-31 is already due, one ending 2025-04-01 is not.
    if (instructor.contract_end && instructor.contract_end->substr(0, 7) <= current_month &&
        !instructor.employment_loss_reported) {
        return Reminder{std::string(KIND_LOSS), "고용보험 상실신고",
                        who() + " (계약종료 " + *instructor.contract_end + ")", instructor.id};
    }
    return std::nullopt;
}

} // namespace

std::vector<Reminder> collect_reminders(const storage::InsuranceRepository& repository, const Date& today)
{
    storage::ReadSession session = repository.read_session();
    return collect_reminders(repository, session, today);
}

std::vector<Reminder> collect_reminders(const storage::InsuranceRepository& repository, storage::ReadSession& session,
                                        const Date& today)
{
    const std::vector<storage::InstructorListing> instructors = storage::list_instructor_listings(session);
    // An empty register yields nothing at all, not even the monthly-report reminder.
    if (instructors.empty()) {
        return {};
    }
    const domain::YearMonth current(static_cast<int>(today.year()), static_cast<int>(unsigned(today.month())));
    const std::string current_month = current.text();

    std::vector<Reminder> reminders;
    for (const storage::InstructorListing& instructor : instructors) {
        if (auto reminder = instructor_reminder(repository, instructor, current_month)) {
            reminders.push_back(std::move(*reminder));
        }
    }
    // Only the month just before today's is asked about: any day in 2025-03 looks up 2025-02.
    const std::string previous = current.previous().text();
    if (!storage::InsuranceRepository::has_work_acknowledgement(session, storage::WORK_KIND_MONTHLY_REPORT, previous)) {
        reminders.push_back({std::string(KIND_MONTHLY_REPORT), "월보수 신고 확인",
                             previous + " 월보수 신고를 공단에 제출했으면 완료로 표시하세요.", std::nullopt, previous});
    }
    return reminders;
}

} // namespace orvane::workflows
