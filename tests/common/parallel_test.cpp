/*
 * Checks for_each_index, which runs a callback for the indexes 0 to count - 1, possibly on several
 * threads. Both tests rely on the call returning or throwing only after its callbacks have
 * finished, because those callbacks refer to locals of the test.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orvane {
namespace {

TEST(ForEachIndex, EveryIndexExactlyOnceWhateverTheCount)
{
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{255}, std::size_t{257}, std::size_t{10'000}}) {
        // One atomic counter per index tells a skipped index (0) from a repeated one (2) and
        // tolerates concurrent callbacks.
        std::vector<std::atomic<int>> calls(count);
        for_each_index(count, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
        }
    }
}

TEST(ForEachIndex, AFailureIsRethrownOnceEveryThreadHasStopped)
{
    std::atomic<int> running{0};
    EXPECT_THROW(for_each_index(10'000,
                                [&](std::size_t i) {
                                    running.fetch_add(1);
                                    std::this_thread::yield();
                                    // The count drops before the throw, so the failing call itself
                                    // leaves it balanced; anything above zero after the rethrow is
                                    // another call still running. The yield makes such an overlap
                                    // likelier to be seen.
                                    running.fetch_sub(1);
                                    if (i == 5'000) {
                                        throw std::runtime_error("damaged");
                                    }
                                }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0) << "no call outlives the rethrow";
}

} // namespace
} // namespace orvane
