/*
 * Holds the rows of a notice preview and derives each row's deduction, difference and warning
 * colours from its link and paid amount. show_preview() replaces everything inside one model
 * reset; after that setData() is the way a row changes. link_counts_ must stay in step with the
 * links in rows_, because the marks for an instructor linked twice are read from it. Deductions
 * and differences are not stored but worked out by deduction_of() on each read, so an edit only
 * has to signal the rows it touches. manual_matches() and adjusted_amounts() then give back what
 * differs from the notice itself.
 */
#include "ui/pages/notice_preview_model.h"

#include "ui/common/formatting.h"
#include "ui/theme.h"
#include "workflows/monthly_check.h"

#include <QColor>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace orvane::ui {

namespace {

using workflows::MatchStatus;

QString match_state_text(MatchStatus status)
{
    // There is no default case, so a compiler can warn when a new status is not handled. UNMATCHED
    // leaves the switch for the text below it.
    switch (status) {
    case MatchStatus::LEDGER_EXACT:
        return QStringLiteral("원부번호 정확일치");
    case MatchStatus::AMBIGUOUS:
        return QStringLiteral("원부번호 중복");
    case MatchStatus::DUPLICATE_NAME:
        return QStringLiteral("동명이인");
    case MatchStatus::UNREGISTERED:
        return QStringLiteral("미등록");
    case MatchStatus::UNMATCHED:
        break;
    }
    return QStringLiteral("수동확인 필요");
}

QString optional_text(const std::optional<std::string>& text)
{
    return QString::fromStdString(text.value_or(std::string()));
}

QColor theme_colour(const char* colour)
{
    return QColor(QString::fromLatin1(colour));
}

// Decides the right alignment of cells and headers, and which columns go without a tooltip.
bool is_number_column(int column)
{
    return column == NoticePreviewModel::ROW || column == NoticePreviewModel::DEDUCTION ||
           column == NoticePreviewModel::PAID || column == NoticePreviewModel::DIFFERENCE;
}

} // namespace

void NoticePreviewModel::show_preview(const workflows::NoticeImportPreview& preview, MonthDeductions deductions,
                                      std::unordered_map<std::int64_t, QString> names)
{
    beginResetModel();
    // Kept because deduction_of() needs it to pick one of the two sums stored per instructor.
    insurance_ = preview.insurance_type;
    deductions_ = std::move(deductions);
    names_ = std::move(names);
    rows_.clear();
    rows_.reserve(preview.rows.size());
    for (const workflows::NoticePreviewRow& row : preview.rows) {
        const std::int64_t paid = workflows::notice_worker_paid_amount(preview.insurance_type, row.notice_row);
        // Both the status and an id are needed. A row lacking either starts unlinked and its link
        // stays editable. For an exact row the link is fixed, as flags() reads linked_by_notice.
        // The paid amount is stored twice so that adjusted_amounts() can compare the edited one
        // with the notice's own.
        const bool exact = row.match_status == MatchStatus::LEDGER_EXACT && row.matched_instructor_id;
        rows_.push_back({
            .source_row_key = row.source_row_key,
            .number = QString::number(row.source_row_number),
            .name = optional_text(row.worker_name),
            .birth_date = optional_text(row.birth_date),
            .ledger_no = QString::fromStdString(row.worker_ledger_no),
            .status = row.match_status,
            .candidates = row.candidate_instructor_ids,
            .notice_paid = paid,
            .paid = paid,
            .link = exact ? row.matched_instructor_id : std::nullopt,
            .linked_by_notice = exact,
        });
    }
    // Counted afresh from the new rows, since counts left from an earlier preview would mark
    // instructors as shared when they are not.
    link_counts_.clear();
    for (const Row& row : rows_) {
        count_link(row.link, 1);
    }
    endResetModel();
}

void NoticePreviewModel::clear()
{
    beginResetModel();
    rows_.clear();
    deductions_.clear();
    names_.clear();
    link_counts_.clear();
    endResetModel();
}

void NoticePreviewModel::count_link(const std::optional<std::int64_t>& link, int change)
{
    if (link) {
        // A count that drops to 0 stays in the map, which does no harm because shares_instructor()
        // asks for more than 1.
        link_counts_[*link] += change;
    }
}

bool NoticePreviewModel::shares_instructor(const Row& row) const
{
    if (!row.link) {
        return false;
    }
    const auto count = link_counts_.find(*row.link);
    return count != link_counts_.end() && count->second > 1;
}

std::vector<int> NoticePreviewModel::rows_sharing_an_instructor() const
{
    std::vector<int> shared;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (shares_instructor(rows_[i])) {
            shared.push_back(static_cast<int>(i));
        }
    }
    return shared;
}

QString NoticePreviewModel::linked_name(int row) const
{
    // The row must be a valid index, as nothing checks it here. The result is empty both for an
    // unlinked row and for an instructor without an entry in names_.
    const std::optional<std::int64_t>& link = rows_[static_cast<std::size_t>(row)].link;
    if (!link) {
        return {};
    }
    const auto name = names_.find(*link);
    return name != names_.end() ? name->second : QString();
}

void NoticePreviewModel::emit_rows_linked_to(std::int64_t link)
{
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].link == link) {
            const int row = static_cast<int>(i);
            // The whole row is signalled because the mark shows in two columns, NAME and LINK.
            emit dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1));
        }
    }
}

std::map<std::string, std::int64_t> NoticePreviewModel::manual_matches() const
{
    std::map<std::string, std::int64_t> matches;
    for (const Row& row : rows_) {
        if (!row.linked_by_notice && row.link) {
            matches[row.source_row_key] = *row.link;
        }
    }
    return matches;
}

std::map<std::string, std::int64_t> NoticePreviewModel::adjusted_amounts() const
{
    std::map<std::string, std::int64_t> amounts;
    for (const Row& row : rows_) {
        // The comparison is with the notice's amount, not with whether an edit took place. A row
        // changed from 12,000 to 15,000 and back to 12,000 is not listed.
        if (row.paid != row.notice_paid) {
            amounts[row.source_row_key] = row.paid;
        }
    }
    return amounts;
}

int NoticePreviewModel::automatic_count() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [](const Row& row) { return row.status == MatchStatus::LEDGER_EXACT; }));
}

std::int64_t NoticePreviewModel::difference_total() const
{
    std::int64_t total = 0;
    for (const Row& row : rows_) {
        // Unlinked rows are skipped, but a linked instructor without payment data counts as a
        // deduction of 0. A deduction of 10,000 against 12,000 paid gives −2,000, and 5,000 paid
        // without payment data gives −5,000, so the total is −7,000.
        if (const std::optional<Deduction> deduction = deduction_of(row)) {
            total += deduction->amount - row.paid;
        }
    }
    return total;
}

const std::vector<std::int64_t>& NoticePreviewModel::candidates(int row) const
{
    // This refers into rows_, so it holds only until the next show_preview() or clear().
    // LinkChoiceModel makes its own copy.
    return rows_[static_cast<std::size_t>(row)].candidates;
}

int NoticePreviewModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int NoticePreviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

// There are three outcomes: nothing for an unlinked row, an amount of 0 with has_payment_data
// false when the instructor is not in the month's deductions, and otherwise the sum for the
// notice's insurance type. Callers need the flag to tell missing payment data from a real
// deduction of 0.
std::optional<NoticePreviewModel::Deduction> NoticePreviewModel::deduction_of(const Row& row) const
{
    if (!row.link) {
        return std::nullopt;
    }
    const auto found = deductions_.find(*row.link);
    if (found == deductions_.end()) {
        return Deduction{};
    }
    const auto [employment, industrial] = found->second;
    return Deduction{insurance_ == workflows::InsuranceType::EMPLOYMENT ? employment : industrial, true};
}

QVariant NoticePreviewModel::display(const Row& row, int column) const
{
    switch (column) {
    case ROW:
        return row.number;
    case NAME:
        return row.name;
    case BIRTH_DATE:
        return row.birth_date;
    case LEDGER_NO:
        return row.ledger_no;
    case STATE:
        return match_state_text(row.status);
    case PAID:
        return format_amount(row.paid);
    case LINK: {
        if (!row.link) {
            return QStringLiteral("연결하지 않음");
        }
        const auto name = names_.find(*row.link);
        // Only a link made by the notice can lack a name, because setData() refuses ids that are
        // not in names_. That is why the fallback reads "정확일치".
        return name != names_.end() ? name->second : QStringLiteral("정확일치");
    }
    default:
        break;
    }
    // Only DEDUCTION and DIFFERENCE get this far, and both are a dash while the row is linked to
    // nobody.
    const std::optional<Deduction> deduction = deduction_of(row);
    if (!deduction) {
        return QStringLiteral("—");
    }
    if (column == DEDUCTION) {
        return deduction->has_payment_data ? format_amount(deduction->amount) : QStringLiteral("지급자료 없음");
    }
    // Without payment data the difference is still shown, as 0 minus the paid amount.
    return format_balance(deduction->amount - row.paid);
}

QVariant NoticePreviewModel::colour(const Row& row, int column) const
{
    const std::optional<Deduction> deduction = deduction_of(row);
    switch (column) {
    case DEDUCTION:
        return theme_colour(deduction && !deduction->has_payment_data ? AMBER_TEXT : CHARCOAL);
    case DIFFERENCE:
        return deduction ? QVariant(balance_colour(deduction->amount - row.paid)) : QVariant();
    case NAME: {
        if (!deduction) {
            return theme_colour(CHARCOAL);
        }
        // Worth a second look: a difference of ten thousand won or more, or
        // a payment where nothing was deducted.
        const std::int64_t difference = deduction->amount - row.paid;
        // The second condition catches small payments the threshold would miss. A deduction of 0
        // with 500 paid differs by only −500, yet the name is highlighted.
        const bool highlighted = std::llabs(difference) >= workflows::NOTICE_DIFFERENCE_ALERT_WON ||
                                 (deduction->amount == 0 && row.paid > 0);
        // The sign picks the colour. More paid than deducted is negative and red; more deducted
        // than paid is amber.
        return theme_colour(!highlighted ? CHARCOAL : difference < 0 ? RED_TEXT : AMBER_TEXT);
    }
    default:
        return {};
    }
}

QVariant NoticePreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return display(row, column);
    case Qt::EditRole:
        // Editors get the plain number or id instead of the formatted text. An unlinked row gives
        // an invalid value, which the delegate shows as its first entry.
        if (column == PAID) {
            return QVariant::fromValue<qlonglong>(row.paid);
        }
        if (column == LINK) {
            return row.link ? QVariant::fromValue<qlonglong>(*row.link) : QVariant();
        }
        return display(row, column);
    case Qt::ForegroundRole:
        // A shared instructor comes before the difference colours: the name turns red even where
        // colour() would give amber or charcoal.
        if (shares_instructor(row) && (column == NAME || column == LINK)) {
            return theme_colour(RED_TEXT);
        }
        return colour(row, column);
    case Qt::ToolTipRole:
        if (shares_instructor(row) && column == LINK) {
            return QStringLiteral("다른 고지 행도 이 강사에 연결되어 있습니다. 한 강사는 한 행에만 연결하세요.");
        }
        // A narrow window cuts text columns short; their whole text stays at hand.
        return is_number_column(column) ? QVariant() : display(row, column);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((is_number_column(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant NoticePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Indexed by Column, so the texts must stay in the order of that enum.
    static const QString headers[COLUMN_COUNT] = {
        QStringLiteral("행"),        QStringLiteral("성명"),
        QStringLiteral("생년월일"),  QStringLiteral("근로자원부번호"),
        QStringLiteral("상태"),      QStringLiteral("그달 공제액"),
        QStringLiteral("반영 금액"), QStringLiteral("차액"),
        QStringLiteral("연결 강사"),
    };
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return headers[section];
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue((is_number_column(section) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags NoticePreviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid()) {
        return flags;
    }
    // The rule that an exact match can't be relinked is kept here. setData() asks flags() first,
    // so it holds for calls that don't come from an editor too.
    const bool fixed = rows_[static_cast<std::size_t>(index.row())].linked_by_notice;
    if (index.column() == PAID || (index.column() == LINK && !fixed)) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool NoticePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (index.column() == PAID) {
        bool number = false;
        const qlonglong paid = value.toLongLong(&number);
        // Text that is no number and negative amounts are refused with false. An amount equal to
        // the current one returns true without a signal, since nothing has changed.
        if (!number || paid < 0 || row.paid == paid) {
            return number && paid >= 0;
        }
        row.paid = paid;
    } else {
        const std::optional<std::int64_t> link =
            value.isValid() ? std::optional<std::int64_t>(value.toLongLong()) : std::nullopt;
        // Only instructors with an entry in names_ can be linked. An invalid value skips this test
        // and clears the link.
        if (link && names_.count(*link) == 0) {
            return false;
        }
        // Leaving here on an unchanged link keeps the counts as they are and sends no signals.
        if (row.link == link) {
            return true;
        }
        // The link and both counts are updated before any signal goes out, because views may read
        // the marks back at once. If rows 1 and 2 share an instructor and row 2 is moved to
        // another, the first count drops from 2 to 1, and signalling the former instructor's rows
        // lets row 1 lose its red mark.
        const std::optional<std::int64_t> former = std::exchange(row.link, link);
        count_link(former, -1);
        count_link(link, 1);
        // The rows this one shared an instructor with, or now shares one with, change their mark.
        if (former) {
            emit_rows_linked_to(*former);
        }
        if (link) {
            emit_rows_linked_to(*link);
        }
    }
    // The name's colour follows the difference; both follow the link and the amount.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), COLUMN_COUNT - 1));
    return true;
}

} // namespace orvane::ui
