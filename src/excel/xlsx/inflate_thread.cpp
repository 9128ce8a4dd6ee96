#include "excel/xlsx/inflate_thread.h"

#include "excel/xlsx/workbook.h"

namespace orvane::excel::xlsx {

namespace {

// Pieces big enough that handing one over costs little beside inflating
// it, and few enough in the queue that memory stays small.
constexpr std::size_t PIECE_BYTES = 256 * 1024;
constexpr std::size_t MOST_QUEUED = 8;

// Unwinds the inflating once the reader has gone.
struct Stopped {};

} // namespace

InflateThread::InflateThread(const ZipArchive& archive, std::size_t entry)
    : thread_(1, [this, &archive, entry](std::size_t) { run(archive, entry); })
{
    if (thread_.started() == 0)
        throw XlsxError("inflate thread not started");
}

InflateThread::~InflateThread()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // thread_ joins the thread as the members go.
}

std::span<const char> InflateThread::next()
{
    std::unique_lock lock(mutex_);
    if (!current_.empty()) {
        current_.clear();
        spare_.push_back(std::move(current_));
        current_ = std::string();
    }
    changed_.wait(lock, [this] { return !queued_.empty() || finished_; });
    if (!queued_.empty()) {
        current_ = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return current_;
    }
    if (failure_)
        std::rethrow_exception(failure_);
    return {};
}

std::string InflateThread::spare_piece()
{
    std::string piece;
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            piece = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    piece.reserve(PIECE_BYTES + 64 * 1024);
    return piece;
}

void InflateThread::push(std::string& piece)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_.size() < MOST_QUEUED || stopping_; });
        if (stopping_)
            throw Stopped{};
        queued_.push_back(std::move(piece));
    }
    changed_.notify_all();
    piece = spare_piece();
}

void InflateThread::run(const ZipArchive& archive, std::size_t entry)
{
    std::exception_ptr failure;
    try {
        std::string piece = spare_piece();
        archive.inflate(entry, [&](std::span<const char> inflated) {
            piece.append(inflated.data(), inflated.size());
            if (piece.size() >= PIECE_BYTES)
                push(piece);
        });
        if (!piece.empty())
            push(piece);
    } catch (const Stopped&) {
    } catch (...) {
        failure = std::current_exception();
    }
    {
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        finished_ = true;
    }
    changed_.notify_all();
}

} // namespace orvane::excel::xlsx
