#include "workflows/reporting.h"

#include "common/hex.h"
#include "domain/calculation.h"
#include "domain/errors.h"
#include "domain/won_sum.h"
#include "excel/monthly_report.h"
#include "platform/crypto.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace orvane::workflows {

namespace {

namespace fs = std::filesystem;
using domain::DomainError;
using domain::WonAmount;

std::string upper_hex(std::span<const std::uint8_t> bytes)
{
    std::string text = to_hex(bytes);
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The template must never be written: the output is refused when it names
// the same file, through a link, a relative path or (where the file system
// ignores case) another spelling.
void ensure_output_is_not_template(const fs::path& template_path, const fs::path& output_path)
{
    if (fs::weakly_canonical(fs::absolute(template_path)) == fs::weakly_canonical(fs::absolute(output_path)))
        throw DomainError("monthly_report_output_is_template");
    std::error_code error;
    if (fs::equivalent(template_path, output_path, error))
        throw DomainError("monthly_report_output_is_template");
}

WonAmount checked_sum(WonAmount total, WonAmount amount)
{
    return WonAmount(domain::won_sum(total.value(), amount.value()));
}

std::string without_hyphens(std::string text)
{
    std::erase(text, '-');
    return text;
}

// The files of one generation, and how far it got with them, so that a
// failure at any point can put the output back as it was. The earlier
// output stays at its name throughout: a copy of it is kept beside it, and
// the new file replaces it in one rename, so a process killed at any point
// leaves the earlier file or the new one there, never neither.
class StagedReportFiles {
  public:
    explicit StagedReportFiles(const fs::path& output_path)
        : output_(output_path), staged_(platform::temporary_sibling(output_path)),
          keeper_(platform::temporary_sibling(output_path))
    {
    }
    StagedReportFiles(const StagedReportFiles&) = delete;
    StagedReportFiles& operator=(const StagedReportFiles&) = delete;

    const fs::path& staged() const { return staged_; }

    // Copies an existing output under the keeper name, for undo() to put
    // back once the new file has replaced it.
    void keep_previous_output()
    {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(output_, error);
        // A folder in the way is never kept: the replace below fails on it.
        if (!fs::exists(status) || fs::is_directory(status))
            return;
        if (fs::is_symlink(status))
            fs::copy_symlink(output_, keeper_);
        else
            platform::write_new_file_synced(keeper_, platform::read_file(output_));
    }

    void move_staged_into_place()
    {
        move_attempted_ = true;
        platform::replace_file(staged_, output_);
    }

    // After the commit the kept copy is no longer needed; failing to remove
    // it changes nothing that was recorded.
    void discard_keeper() noexcept
    {
        std::error_code ignored;
        fs::remove(keeper_, ignored);
    }

    // Puts the output back as it was. Judged by what is on disk, so a move
    // that failed after renaming (a folder sync, say) is undone as well.
    void undo() noexcept
    {
        std::error_code ignored;
        const bool staged_left = fs::exists(fs::symlink_status(staged_, ignored));
        fs::remove(staged_, ignored);
        const bool kept = fs::exists(fs::symlink_status(keeper_, ignored));
        if (move_attempted_ && !staged_left) {
            if (!kept) {
                fs::remove(output_, ignored);
                return;
            }
            try {
                platform::replace_file(keeper_, output_);
            } catch (...) {
                // The earlier output stays under the keeper name rather than being lost.
            }
            return;
        }
        fs::remove(keeper_, ignored);
    }

  private:
    fs::path output_;
    fs::path staged_;
    fs::path keeper_;
    bool move_attempted_ = false;
};

void reached(const ReportGenerationHooks& hooks, ReportGenerationStep step)
{
    if (hooks.after_step)
        hooks.after_step(step);
}

// The report of `sources` at the rate `period`: the file staged, its
// fingerprint recorded with the figures in one write, then put in place.
GeneratedMonthlyReport generate_report_at_rate(const storage::InsuranceRepository& repository,
                                               const domain::YearMonth& target,
                                               const std::vector<MonthlyReportSource>& sources,
                                               const domain::ExpenseRatePeriod& period, const fs::path& template_path,
                                               const fs::path& output_path, const ReportGenerationHooks& hooks)
{
    if (!period.id)
        throw DomainError("expense_rate_id_missing");

    std::vector<excel::MonthlyReportRow> rows;
    rows.reserve(sources.size());
    WonAmount total_gross;
    WonAmount total_expense;
    WonAmount total_report;
    for (const MonthlyReportSource& source : sources) {
        const domain::MonthlyReportCalculation calculation =
            domain::calculate_monthly_report(source.gross_payment, period.rate);
        excel::MonthlyReportRow row{
            .name = source.name,
            .resident_number = without_hyphens(source.resident_number),
            .occupation_code = source.occupation_code,
            .qualification_date = source.qualification_date,
            .report_amount = calculation.report_amount,
        };
        row.validate();
        rows.push_back(std::move(row));
        total_gross = checked_sum(total_gross, calculation.gross_payment);
        total_expense = checked_sum(total_expense, calculation.expense_amount);
        total_report = checked_sum(total_report, calculation.report_amount);
    }

    fs::create_directories(output_path.parent_path().empty() ? fs::path(".") : output_path.parent_path());
    StagedReportFiles files(output_path);
    GeneratedMonthlyReport result{
        .output_path = output_path,
        .instructor_count = static_cast<std::int64_t>(rows.size()),
        .total_gross_amount = total_gross,
        .total_expense_amount = total_expense,
        .total_report_amount = total_report,
    };
    try {
        excel::write_monthly_report(template_path, files.staged(), rows);
        reached(hooks, ReportGenerationStep::staged_written);

        const platform::Sha256Digest fingerprint = platform::sha256(platform::read_file(files.staged()));
        result.output_sha256 = upper_hex(fingerprint);
        reached(hooks, ReportGenerationStep::staged_fingerprinted);

        storage::WriteSession session = repository.write_session();
        storage::InsuranceRepository::ensure_business_rule_v1(session, target);
        reached(hooks, ReportGenerationStep::business_rule_ensured);
        const std::int64_t report_id = storage::InsuranceRepository::insert_monthly_report(
            session, storage::MonthlyReportInsert{
                         .year_month = target,
                         .expense_rate_id = *period.id,
                         .applied_rate = period.rate,
                         .instructor_count = result.instructor_count,
                         .total_gross_amount = total_gross,
                         .total_expense_amount = total_expense,
                         .total_report_amount = total_report,
                         .template_version = excel::TEMPLATE_VERSION,
                         .output_fingerprint = Bytes(fingerprint.begin(), fingerprint.end()),
                     });
        reached(hooks, ReportGenerationStep::report_recorded);
        files.keep_previous_output();
        reached(hooks, ReportGenerationStep::previous_output_kept);
        files.move_staged_into_place();
        reached(hooks, ReportGenerationStep::staged_moved_into_place);
        if (hooks.before_commit)
            hooks.before_commit(session);
        session.commit();
        result.report_id = report_id;
    } catch (...) {
        files.undo();
        throw;
    }
    // Committed: the new file is the recorded one and nothing may undo it now.
    files.discard_keeper();
    return result;
}

} // namespace

std::vector<MonthlyReportSource> load_monthly_report_sources(const storage::InsuranceRepository& repository,
                                                             const domain::YearMonth& target, ResidentNumbers numbers)
{
    storage::ReadSession session = repository.read_session();
    return storage::read_monthly_report_sources(session, repository.protector(), target, numbers);
}

std::vector<MonthlyReportPreviewRow> load_monthly_report_preview(const storage::InsuranceRepository& repository,
                                                                 const domain::YearMonth& target)
{
    storage::ReadSession session = repository.read_session();
    std::vector<MonthlyReportSource> sources =
        storage::read_monthly_report_sources(session, repository.protector(), target, ResidentNumbers::left_out);
    std::vector<MonthlyReportPreviewRow> rows;
    if (sources.empty())
        return rows; // a month nobody was paid in needs no rate
    const domain::ExpenseRate rate = storage::InsuranceRepository::get_effective_expense_rate(session, target).rate;
    rows.reserve(sources.size());
    for (MonthlyReportSource& source : sources) {
        const WonAmount amount = domain::calculate_monthly_report(source.gross_payment, rate).report_amount;
        rows.push_back({std::move(source), amount});
    }
    return rows;
}

GeneratedMonthlyReport generate_monthly_report_from_storage(const storage::InsuranceRepository& repository,
                                                            const domain::YearMonth& target,
                                                            const fs::path& template_path, const fs::path& output_path)
{
    std::vector<MonthlyReportSource> sources;
    domain::ExpenseRatePeriod period;
    {
        storage::ReadSession session = repository.read_session();
        sources =
            storage::read_monthly_report_sources(session, repository.protector(), target, ResidentNumbers::included);
        ensure_output_is_not_template(template_path, output_path);
        period = storage::InsuranceRepository::get_effective_expense_rate(session, target);
    }
    return generate_report_at_rate(repository, target, sources, period, template_path, output_path, {});
}

GeneratedMonthlyReport generate_monthly_report(const storage::InsuranceRepository& repository,
                                               const domain::YearMonth& target,
                                               const std::vector<MonthlyReportSource>& sources,
                                               const fs::path& template_path, const fs::path& output_path,
                                               const ReportGenerationHooks& hooks)
{
    ensure_output_is_not_template(template_path, output_path);
    return generate_report_at_rate(repository, target, sources, repository.get_effective_expense_rate(target),
                                   template_path, output_path, hooks);
}

} // namespace orvane::workflows
