#pragma once

// The base of the engine's and the platform's own failures (files, ZIP, XML,
// workbooks, crypto). Their texts are short reasons for the program itself,
// never shown and never a code the user reads: each boundary that calls
// these layers turns them into its own coded error in one place.

#include <stdexcept>

namespace orvane {

class InternalError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace orvane
