#pragma once

// Work over many independent items spread across a few threads, for reads
// whose cost is per item (unprotecting thousands of fields) while the caller
// waits for the result anyway.

#include <cstddef>
#include <functional>

namespace orvane {

// Calls `work(i)` once for every i in [0, count). With enough items it runs
// on a few threads, the calling one among them; `work` must then be safe to
// call from several threads at once for different items. Returns once every
// call has finished; the first exception thrown is rethrown then, and items
// not yet started after it are skipped.
void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work);

} // namespace orvane
