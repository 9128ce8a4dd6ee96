#include "excel/xlsx/inflate_thread.h"

#include "excel/xlsx/workbook.h"

namespace orvane::excel::xlsx {

namespace {

// Pieces big enough that handing one over costs little beside inflating
// it, and few enough in the queue that memory stays small. Each is
// inflated straight into its buffer, not copied there.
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
    if (current_.bytes) {
        spare_.push_back(std::move(current_.bytes));
        current_ = {};
    }
    changed_.wait(lock, [this] { return !queued_.empty() || finished_; });
    if (!queued_.empty()) {
        current_ = std::move(queued_.front());
        queued_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return {current_.bytes.get(), current_.size};
    }
    if (failure_)
        std::rethrow_exception(failure_);
    return {};
}

std::unique_ptr<char[]> InflateThread::spare_buffer()
{
    {
        const std::lock_guard lock(mutex_);
        if (!spare_.empty()) {
            std::unique_ptr<char[]> buffer = std::move(spare_.back());
            spare_.pop_back();
            return buffer;
        }
    }
    // Not value-initialised: inflating writes what is read.
    return std::unique_ptr<char[]>(new char[PIECE_BYTES]);
}

void InflateThread::push(Piece piece)
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return queued_.size() < MOST_QUEUED || stopping_; });
        if (stopping_)
            throw Stopped{};
        queued_.push_back(std::move(piece));
    }
    changed_.notify_all();
}

void InflateThread::run(const ZipArchive& archive, std::size_t entry)
{
    std::exception_ptr failure;
    try {
        ZipEntryReader reader(archive, entry);
        for (;;) {
            Piece piece{spare_buffer(), 0};
            piece.size = reader.read({piece.bytes.get(), PIECE_BYTES});
            if (piece.size == 0)
                break;
            push(std::move(piece));
        }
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
