#pragma once

#include <stdexcept>
#include <string>

namespace ulvic {

// The library's one error type; `description()` says what went wrong in plain words.
class Error : public std::runtime_error {
  public:
    explicit Error(const std::string& description) : std::runtime_error(description) {}
    std::string description() const { return what(); }
};

} // namespace ulvic
