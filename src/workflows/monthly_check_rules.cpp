/*
 * Turns one month's facts into a sorted and counted list of findings without reading the database.
 * The instructor rules run first, then the report rule, then the rules repeated for each
 * insurance, and last the expense rate. Each rule only names a code and its subject; FindingList
 * adds the severity, name and course. The result is sorted at the end, so the order of the rules
 * decides only between findings with equal sort keys.
 */
#include "workflows/monthly_check_rules.h"

#include "domain/won_sum.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unordered_map>

namespace orvane::workflows {

namespace {

// Day 1 and the last calendar day of the month, as stored date texts.
struct MonthBounds {
    std::string start;
    std::string end;
};

// Builds both ends as text so that contract and qualification dates can be compared as plain
// strings. The calendar supplies the last day, so leap years need no special case: for February of
// a leap year last_day is 29, and the digits 2 and 9 are appended.
MonthBounds month_bounds(const domain::YearMonth& month)
{
    using namespace std::chrono;
    const year_month_day_last last{year{month.year()} / std::chrono::month{static_cast<unsigned>(month.month())} /
                                   std::chrono::last};
    const unsigned last_day = static_cast<unsigned>(last.day());
    std::string end = month.text() + "-";
    end += static_cast<char>('0' + last_day / 10);
    end += static_cast<char>('0' + last_day % 10);
    return {month.text() + "-01", end};
}

// Lower ranks sort first, and any text other than the two named severities ranks with progress.
// The same rank picks the counter in evaluate_monthly_check, so order and counts cannot disagree.
int severity_rank(std::string_view severity)
{
    if (severity == SEVERITY_MISSING) {
        return 0;
    }
    return severity == SEVERITY_ATTENTION ? 1 : 2;
}

// Gives each code its fixed severity. A code without an entry falls back to attention, so a new
// rule needs its own line here to get another severity.
std::string_view code_severity(std::string_view code)
{
    static constexpr LabelledCode SEVERITIES[] = {
        {"C1", SEVERITY_MISSING},  {"C2", SEVERITY_PROGRESS},  {"C3", SEVERITY_MISSING},
        {"C4", SEVERITY_PROGRESS}, {"C5", SEVERITY_ATTENTION}, {"C6", SEVERITY_ATTENTION},
        {"C7", SEVERITY_MISSING},  {"C8", SEVERITY_MISSING},   {"C9", SEVERITY_ATTENTION},
    };
    for (const LabelledCode& entry : SEVERITIES) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return SEVERITY_ATTENTION;
}

class FindingList {
  public:
    // Keeps a reference to the lookup and pointers to the listings, so both must outlive this
    // object.
    FindingList(const std::vector<storage::InstructorListing>& instructors, const InstructorNameLookup& name_of)
        : name_of_(name_of)
    {
        for (const auto& instructor : instructors) {
            by_id_.emplace(instructor.id, &instructor);
        }
    }

    void add(std::string_view code, std::optional<std::int64_t> instructor_id = std::nullopt,
             std::optional<InsuranceType> insurance = std::nullopt, std::optional<std::int64_t> amount = std::nullopt)
    {
        MonthlyCheckFinding finding{
            .code = std::string(code),
            .severity = std::string(code_severity(code)),
            .instructor_id = instructor_id,
            .insurance_type = insurance,
            .amount = amount,
        };
        // An id that has figures but no listing still gets its finding, only without name and
        // course. Asking for its name is avoided because the lookup may throw for an id it does
        // not know.
        if (instructor_id) {
            if (const auto found = by_id_.find(*instructor_id); found != by_id_.end()) {
                finding.instructor_name = name_of_(*instructor_id);
                finding.course = found->second->course;
            }
        }
        findings_.push_back(std::move(finding));
    }

    // Hands the collected findings over and gives up its own, so it belongs after the last add.
    std::vector<MonthlyCheckFinding> take() { return std::move(findings_); }

  private:
    const InstructorNameLookup& name_of_;
    std::unordered_map<std::int64_t, const storage::InstructorListing*> by_id_;
    std::vector<MonthlyCheckFinding> findings_;
};

// Tells whether a payment should exist for the month. The contract must touch the month by at
// least one day: a start on the last day or an end on the first still counts, and no end date
// means it is still running. Occupation code 981 needs no qualification date; other codes need one
// no later than the month's last day.
bool expects_payment(const storage::InstructorListing& instructor, const MonthBounds& bounds)
{
    if (instructor.status != "active" || instructor.contract_start > bounds.end) {
        return false;
    }
    if (instructor.contract_end && *instructor.contract_end < bounds.start) {
        return false;
    }
    // An after-school instructor is paid only once qualified.
    return instructor.occupation_code == 981 ||
           (instructor.qualification_date && *instructor.qualification_date <= bounds.end);
}

// One index selects the same insurance in INSURANCE_TYPES, in the batches and in each instructor's
// figures, so all three must keep the same order.
void add_insurance_findings(FindingList& findings, const MonthlyCheckFacts& facts, std::size_t index,
                            std::int64_t difference_threshold)
{
    const InsuranceType insurance = INSURANCE_TYPES[index];
    // Without an active batch no deduction could be matched to a notice, and C3 would name
    // everyone who had one. A single C4 stands in for C3, C5 and C6 then.
    if (facts.batches[index].active_batch_count == 0) {
        findings.add("C4", std::nullopt, insurance);
    } else {
        for (const auto& [instructor_id, money] : facts.figures) {
            if (money.has_payment && money.deducted[index] > 0 && !money.has_notice[index]) {
                findings.add("C3", instructor_id, insurance, money.deducted[index]);
            }
        }
        if (facts.batches[index].unmatched_count > 0) {
            findings.add("C5", std::nullopt, insurance);
        }
        for (const auto& [instructor_id, money] : facts.figures) {
            if (money.has_notice[index] && !money.has_payment) {
                findings.add("C6", instructor_id, insurance);
            }
        }
    }
    // Differences are worth a look whether or not the notice has arrived:
    // before it does, every large deduction stands unexplained.
    for (const auto& [instructor_id, money] : facts.figures) {
        // An instructor may be in the figures only because of the other insurance. Without this
        // skip, a threshold of 0 would report such an entry even at a difference of 0.
        if (!money.has_payment && !money.has_notice[index] && !money.has_manual[index]) {
            continue;
        }
        // The finding keeps the signed difference, while the test uses its size and includes the
        // limit: at a threshold of 10000, both 10000 and -10000 are reported and 9999 is not.
        const std::int64_t difference = domain::won_difference(money.deducted[index], money.paid(index));
        if (std::llabs(difference) >= difference_threshold) {
            findings.add("C9", instructor_id, insurance, difference);
        }
    }
}

// Orders by severity, code, name and insurance. A missing name or insurance counts as empty text
// and so comes before any present one. The keys are views into the two findings and live only for
// this comparison.
bool finding_less(const MonthlyCheckFinding& a, const MonthlyCheckFinding& b)
{
    const auto key = [](const MonthlyCheckFinding& finding) {
        // Byte order of UTF-8 is code point order.
        return std::make_tuple(
            severity_rank(finding.severity), std::string_view(finding.code),
            finding.instructor_name ? std::string_view(*finding.instructor_name) : std::string_view(),
            finding.insurance_type ? insurance_type_text(*finding.insurance_type) : std::string_view());
    };
    return key(a) < key(b);
}

} // namespace

MonthlyCheckResult evaluate_monthly_check(const MonthlyCheckFacts& facts, std::int64_t difference_threshold,
                                          const InstructorNameLookup& name_of)
{
    const MonthBounds bounds = month_bounds(facts.target);
    FindingList findings(facts.instructors, name_of);

    // No figures at all and figures without a payment both count as unpaid. Instructors whose
    // opening balance is as of this month or later are left out.
    for (const auto& instructor : facts.instructors) {
        const auto money = facts.figures.find(instructor.id);
        const bool paid = money != facts.figures.end() && money->second.has_payment;
        if (expects_payment(instructor, bounds) && !paid && !facts.opened_at_or_after_target.contains(instructor.id)) {
            findings.add("C1", instructor.id);
        }
    }
    // Flags active instructors whose contract ended before day 1, paid or not. It cannot coincide
    // with C1 for the same instructor, because expects_payment rejects exactly this case.
    for (const auto& instructor : facts.instructors) {
        if (instructor.status == "active" && instructor.contract_end && *instructor.contract_end < bounds.start) {
            findings.add("C7", instructor.id);
        }
    }
    // The report is asked for only once somebody has a payment, so an empty month does not raise
    // C2.
    const bool any_payment = std::any_of(facts.figures.begin(), facts.figures.end(),
                                         [](const auto& entry) { return entry.second.has_payment; });
    if (any_payment && !facts.report_recorded) {
        findings.add("C2");
    }
    for (std::size_t index = 0; index < INSURANCE_TYPES.size(); ++index) {
        add_insurance_findings(findings, facts, index, difference_threshold);
    }
    if (facts.expense_rate_missing) {
        findings.add("C8");
    }

    MonthlyCheckResult result{.year_month = facts.target, .findings = findings.take()};
    std::stable_sort(result.findings.begin(), result.findings.end(), finding_less);
    // Each finding adds to exactly one counter, so the three counts sum to the number of findings.
    for (const auto& finding : result.findings) {
        const int rank = severity_rank(finding.severity);
        (rank == 0 ? result.missing_count : rank == 1 ? result.attention_count : result.progress_count) += 1;
    }
    return result;
}

} // namespace orvane::workflows
