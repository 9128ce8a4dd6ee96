#pragma once

// The base of the engine's and the platform's own failures (files, ZIP, XML,
// workbooks, crypto). Their texts are short reasons for the program itself,
// never shown and never a code the user reads: each boundary that calls
// these layers turns them into its own coded error in one place, through
// as_coded_error.

#include "common/disk_error.h"

#include <stdexcept>
#include <utility>

namespace orvane {

class InternalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs `work` for a boundary whose coded error is `Coded`: a `Coded` error
// passes as it is, and a `Failure` of the layers beneath becomes
// `Coded(code)`. `Failure` is InternalError unless the boundary must also
// turn the database's, a protector's or the allocator's failures into `code`.
// A DiskError passes too: a full disk is not the operation's own failure.
template <typename Coded, typename Failure = InternalError, typename Work>
auto as_coded_error(const char* code, Work&& work) -> decltype(std::forward<Work>(work)())
{
    try {
        return std::forward<Work>(work)();
    } catch (const Coded&) {
        throw;
    } catch (const DiskError&) {
        throw;
    } catch (const Failure&) {
        throw Coded(code);
    }
}

} // namespace orvane
