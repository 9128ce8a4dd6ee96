#include "excel/settlement_statement.h"

#include "common/parallel.h"
#include "common/text.h"
#include "excel/common/output_files.h"
#include "excel/form_styles.h"
#include "platform/files.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace orvane::excel {

namespace {

// Must equal the number of entries in HEADERS, which is indexed up to this count.
constexpr std::uint32_t COLUMNS = 7;
constexpr std::array<double, COLUMNS> WIDTHS{28, 14, 14, 14, 14, 14, 14};

// A row without a month stands for the time before the program took over; its label names the
// opening month if the statement has one.
std::string month_label(const domain::SettlementStatementRow& row, const domain::SettlementStatement& statement)
{
    if (row.year_month)
        return row.year_month->text();
    if (statement.opening_as_of_month)
        return "도입 전 누계 · " + statement.opening_as_of_month->text() + " 말";
    return "도입 전 누계";
}

// One positive balance is enough for the unpaid message, even beside a negative one: 5000 and
// -3000 give it. The last message is therefore left for statements with a negative balance and no
// positive one.
std::string_view guidance(const domain::SettlementStatement& statement)
{
    if (statement.employment_balance == 0 && statement.industrial_balance == 0)
        return "현재 정산할 금액이 없습니다.";
    if (statement.employment_balance > 0 || statement.industrial_balance > 0)
        return "표시된 잔액은 아직 납부되지 않은 금액입니다. 담당자에게 확인하세요.";
    return "표시된 음수 금액은 초과 납부분입니다. 담당자에게 확인하세요.";
}

// A merged line across the sheet holding text.
void write_line(xlsx::NewSheet& sheet, std::uint32_t row, std::string_view text)
{
    sheet.merge(xlsx::CellRange{row, 1, row, COLUMNS}, std::string(text));
}

// Looks at the entry itself without following links, so a symbolic link whose target is gone still
// counts as taken.
bool path_taken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// unique_file_path's name, passing over those in `claimed` as well.
std::filesystem::path free_file_path(const std::filesystem::path& folder, std::string_view file_name,
                                     const std::set<std::filesystem::path>& claimed)
{
    const std::filesystem::path first = resolve_output_child(folder, file_name);
    if (!path_taken(first) && claimed.count(first) == 0)
        return first;
    // The last suffix only, as in "명세서.xlsx" -> "명세서" + ".xlsx"; a
    // leading dot starts a name, not a suffix.
    const std::size_t dot = file_name.rfind('.');
    const bool has_suffix = dot != std::string_view::npos && dot != 0 && dot + 1 != file_name.size();
    const std::string stem(has_suffix ? file_name.substr(0, dot) : file_name);
    const std::string suffix(has_suffix ? file_name.substr(dot) : std::string_view());
    for (std::uint64_t n = 2;; ++n) {
        const std::filesystem::path candidate = resolve_output_child(folder, stem + "_" + std::to_string(n) + suffix);
        if (!path_taken(candidate) && claimed.count(candidate) == 0)
            return candidate;
    }
}

// The statements between the thread that reads them, a batch at a time,
// and the threads that write them, one at a time. It holds the batch being
// taken and at most one more, so memory follows the batch. Each statement
// is named as it is taken, in the order handed over, so that namesakes get
// their suffixes in that order however the writes interleave; a name stays
// claimed until its file is in place, when the folder itself shows it taken.
class StatementFeed {
  public:
    struct Item {
        // Keeps the statement's batch while it is written.
        std::shared_ptr<const std::vector<domain::SettlementStatement>> batch;
        std::size_t index = 0;
        std::filesystem::path path;

        const domain::SettlementStatement& statement() const { return (*batch)[index]; }
    };

    StatementFeed(const std::filesystem::path& folder, const Date& issue_date)
        : folder_(folder), issue_date_(issue_date)
    {
    }

    // Hands over a batch once the one before is being taken; false once the
    // writers stopped.
    bool push(std::vector<domain::SettlementStatement> batch)
    {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return !waiting_ || stopped_; });
        if (stopped_)
            return false;
        waiting_ = std::make_shared<const std::vector<domain::SettlementStatement>>(std::move(batch));
        handed_.notify_all();
        return true;
    }

    // No batch follows.
    void close()
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        handed_.notify_all();
    }

    // Nothing more is taken or handed over: a failure, or "취소".
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        handed_.notify_all();
        room_.notify_all();
    }

    // The next statement with its name. None once stopped, or once every
    // statement handed over was taken and no batch follows (or, unless
    // `wait`, none is there yet).
    std::optional<Item> take(bool wait)
    {
        std::unique_lock lock(mutex_);
        while (!stopped_ && (!current_ || taken_ == current_->size())) {
            if (waiting_) {
                current_ = std::exchange(waiting_, nullptr);
                taken_ = 0;
                room_.notify_all();
            } else if (closed_ || !wait) {
                return std::nullopt;
            } else {
                handed_.wait(lock);
            }
        }
        if (stopped_)
            return std::nullopt;
        Item item{current_, taken_++, {}};
        item.path = claim(item.statement());
        return item;
    }

    // Another program took the item's name since it was chosen: the next
    // free one.
    void claim_again(Item& item)
    {
        const std::lock_guard lock(mutex_);
        claimed_.erase(item.path);
        item.path = claim(item.statement());
    }

    // The item's file is in place.
    void placed(const Item& item)
    {
        const std::lock_guard lock(mutex_);
        claimed_.erase(item.path);
    }

  private:
    std::filesystem::path claim(const domain::SettlementStatement& statement)
    {
        std::filesystem::path path =
            free_file_path(folder_, settlement_filename(statement.name, issue_date_), claimed_);
        claimed_.insert(path);
        return path;
    }

    const std::filesystem::path& folder_;
    const Date issue_date_;
    std::mutex mutex_;
    std::condition_variable handed_;
    std::condition_variable room_;
    std::shared_ptr<const std::vector<domain::SettlementStatement>> current_;
    std::shared_ptr<const std::vector<domain::SettlementStatement>> waiting_;
    std::size_t taken_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    std::set<std::filesystem::path> claimed_;
};

} // namespace

xlsx::NewWorkbook settlement_statement_workbook(const domain::SettlementStatement& statement,
                                                std::string_view organization_name, const Date& issue_date)
{
    xlsx::NewWorkbook workbook;
    const FormFormats formats = add_form_formats(workbook, false);
    xlsx::NewSheet& sheet = workbook.add_sheet("정산명세서");
    for (std::uint32_t i = 0; i < COLUMNS; ++i)
        sheet.set_column(i + 1, WIDTHS[i]);

    put_form_title(sheet, COLUMNS, "보험료 정산 명세서", formats);
    std::uint32_t row = 2;
    const std::string organization = text::trim(organization_name);
    if (!organization.empty())
        write_line(sheet, row++, organization + " · 발행일 " + format_date(issue_date));
    write_line(sheet, row++,
               "성명 " + statement.name + " · 생년월일 " + statement.birth_date + " · 강좌 " + statement.course +
                   " · 재직 상태 " + statement.status);
    ++row; // an empty row before the table

    for (std::uint32_t i = 0; i < COLUMNS; ++i)
        sheet.set_text(row, i + 1, std::string(HEADERS[i]), formats.header);
    ++row;
    for (const auto& entry : statement.rows) {
        set_string_cell(sheet, row, 1, month_label(entry, statement));
        const std::array<std::int64_t, 6> values{
            entry.employment_deducted, entry.employment_paid, entry.employment_difference(),
            entry.industrial_deducted, entry.industrial_paid, entry.industrial_difference(),
        };
        for (std::uint32_t i = 0; i < values.size(); ++i)
            sheet.set_number(row, 2 + i, values[i], formats.money);
        ++row;
    }
    ++row; // an empty row before the total
    sheet.set_text(row, 1, "합계");
    sheet.set_number(row, 4, statement.employment_balance, formats.money);
    sheet.set_number(row, 7, statement.industrial_balance, formats.money);
    row += 2; // the total, then an empty row
    write_line(sheet, row, guidance(statement));
    return workbook;
}

void write_settlement_statement(const std::filesystem::path& output_path, const domain::SettlementStatement& statement,
                                std::string_view organization_name, const Date& issue_date)
{
    atomic_save_workbook(settlement_statement_workbook(statement, organization_name, issue_date), output_path);
}

std::size_t write_settlement_statements(const std::filesystem::path& folder, std::size_t total,
                                        const StatementBatchSource& next_batch, std::string_view organization_name,
                                        const Date& issue_date, Progress& progress)
{
    const FolderSaves saves(folder);
    progress.set_total(total);
    StatementFeed feed(folder, issue_date);
    std::atomic<std::size_t> written{0};
    const auto write_taken = [&](bool wait) {
        try {
            while (!progress.cancelled()) {
                std::optional<StatementFeed::Item> item = feed.take(wait);
                if (!item)
                    return;
                const xlsx::NewWorkbook workbook =
                    settlement_statement_workbook(item->statement(), organization_name, issue_date);
                for (;;) {
                    try {
                        saves.save(workbook, item->path);
                        break;
                    } catch (const platform::FileExistsError&) {
                        feed.claim_again(*item);
                    }
                }
                feed.placed(*item);
                written.fetch_add(1, std::memory_order_relaxed);
                progress.advance();
            }
            feed.stop();
        } catch (...) {
            feed.stop();
            throw;
        }
    };
    // Each write waits for its own sync; several at once let the disk take
    // them together. The writers take one statement at a time, so that none
    // waits for another at a batch's end, while this thread reads the next
    // batch.
    WorkerThreads writers(worker_limit(), [&](std::size_t) { write_taken(true); });
    try {
        for (std::vector<domain::SettlementStatement> batch = next_batch(); !batch.empty(); batch = next_batch()) {
            if (!feed.push(std::move(batch)))
                break;
            // Without a writer thread this one writes the batch itself.
            if (writers.started() == 0)
                write_taken(false);
        }
        feed.close();
    } catch (...) {
        feed.stop();
        throw;
    }
    writers.join();
    saves.finish();
    return written.load();
}

std::string settlement_filename(std::string_view name, const Date& issue_date)
{
    return "보험료정산명세서_" + sanitize_filename_part(name, "강사") + "_" + format_date(issue_date) + ".xlsx";
}

std::filesystem::path unique_file_path(const std::filesystem::path& folder, std::string_view file_name)
{
    return free_file_path(folder, file_name, {});
}

} // namespace orvane::excel
