#pragma once

// A page's first read, done on a thread while the page is still being built.

#include "common/parallel.h"
#include "storage/read_session.h"
#include "storage/repository.h"

#include <QMetaObject>
#include <QObject>

#include <chrono>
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
    using Reader = std::function<Rows(storage::ReadSession&)>;

    // Nothing is read without a repository. With `context`, `ready` is
    // called on the context's thread once the read has ended, so that the
    // rows can be taken without waiting; it is not called when the context
    // is gone by then.
    EarlyRead(const storage::InsuranceRepository* repository, Reader read, QObject* context = nullptr,
              std::function<void()> ready = {})
    {
        if (repository == nullptr) {
            return;
        }
        future_ = start_beside([repository, read = std::move(read), context, ready = std::move(ready)] {
            // Told on every way out, a failed read included.
            const ReadyNotice notice{context, ready};
            Read done{repository->read_session(), 0, {}};
            done.version = done.session.data_version();
            done.rows = read(done.session);
            return done;
        });
        // Without a thread the read runs when its rows are taken.
        if (context != nullptr && ready && future_.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
            QMetaObject::invokeMethod(context, ready, Qt::QueuedConnection);
        }
    }

    // The rows, once, while nothing was committed since they were read. A
    // read that failed gives nothing as well: the page's own read then fails
    // the same way and reports it.
    std::optional<Rows> take()
    {
        std::optional<storage::ReadSession> session;
        return take(session);
    }
    // The same, handing over the session the read ran on whenever the read
    // ended, rows or not: the page's further reads for the same show need
    // no connection of their own.
    std::optional<Rows> take(std::optional<storage::ReadSession>& session)
    {
        if (!future_.valid()) {
            return std::nullopt;
        }
        try {
            Read done = future_.get();
            const bool unchanged = done.session.data_version() == done.version;
            session.emplace(std::move(done.session));
            if (unchanged) {
                return std::move(done.rows);
            }
        } catch (...) {
        }
        return std::nullopt;
    }

  private:
    struct ReadyNotice {
        QObject* context;
        const std::function<void()>& ready;
        ~ReadyNotice()
        {
            if (context != nullptr && ready) {
                QMetaObject::invokeMethod(context, ready, Qt::QueuedConnection);
            }
        }
    };
    struct Read {
        storage::ReadSession session;
        std::int64_t version;
        Rows rows;
    };
    std::future<Read> future_;
};

} // namespace orvane::ui
