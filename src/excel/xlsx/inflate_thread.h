#pragma once

// Inflates one entry of a container on a thread of its own into a short
// queue of pieces, so that the reading thread's work on the bytes overlaps
// the inflating. The thread is always stopped and joined when the reader
// goes, also when reading stopped half-way.

#include "common/parallel.h"
#include "excel/xlsx/zip_archive.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace orvane::excel::xlsx {

class InflateThread {
  public:
    // The archive is only used by the thread until it is joined. Throws
    // XlsxError when the thread does not start: the caller then inflates
    // the entry itself.
    InflateThread(const ZipArchive& archive, std::size_t entry);
    ~InflateThread();
    InflateThread(const InflateThread&) = delete;
    InflateThread& operator=(const InflateThread&) = delete;

    // The next piece of the entry's bytes, valid until the next call; empty
    // at the end. Throws what inflating threw (a ZipError for a corrupt
    // entry or one longer than declared).
    std::span<const char> next();

  private:
    // Inflated into in place: a buffer of a fixed size, filled at its start.
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    void run(const ZipArchive& archive, std::size_t entry);
    void push(Piece piece);
    std::unique_ptr<char[]> spare_buffer();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> queued_;
    std::vector<std::unique_ptr<char[]>> spare_;
    Piece current_; // the piece next() handed out last
    std::exception_ptr failure_;
    bool finished_ = false;
    bool stopping_ = false;
    WorkerThreads thread_; // last: it joins first, and its thread uses everything above
};

} // namespace orvane::excel::xlsx
