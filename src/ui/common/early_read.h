#pragma once

// A page's first read, done on a thread while the page is still being built.

#include "common/parallel.h"
#include "storage/repository.h"
#include "storage/sqlite.h"

#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace orvane::ui {

// A page's widgets take longer to build and polish than even a large
// register takes to read, and neither needs the other: a page starts its
// first read on a connection and a thread of its own as it is built, and its
// first show takes the rows instead of reading them again. The rows are
// taken only if the register is still as it was read: SQLite's data version
// tells whether another connection committed in the meantime, and then the
// page reads anew.
template <typename Rows> class EarlyRead {
  public:
    using Reader = std::function<Rows(storage::Connection&)>;

    // Nothing is read without a repository.
    EarlyRead(const storage::InsuranceRepository* repository, Reader read)
    {
        if (repository == nullptr) {
            return;
        }
        future_ = start_beside([repository, read = std::move(read)] {
            Read done{repository->connect(), 0, {}};
            done.version = done.connection.data_version();
            done.rows = read(done.connection);
            return done;
        });
    }

    // The rows, once, while nothing was committed since they were read. A
    // read that failed gives nothing as well: the page's own read then fails
    // the same way and reports it.
    std::optional<Rows> take()
    {
        if (!future_.valid()) {
            return std::nullopt;
        }
        try {
            Read done = future_.get();
            if (done.connection.data_version() == done.version) {
                return std::move(done.rows);
            }
        } catch (...) {
        }
        return std::nullopt;
    }

  private:
    struct Read {
        storage::Connection connection;
        std::int64_t version;
        Rows rows;
    };
    std::future<Read> future_;
};

} // namespace orvane::ui
