/*
 * Caps Qt's process-wide thread pool, so everything queued there shares one thread.
 */
#include "ui/paint_threads.h"

#include <QThreadPool>

namespace orvane::ui {

void keep_painting_on_one_pool_thread()
{
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace orvane::ui
