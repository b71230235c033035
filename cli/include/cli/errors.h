// SPDX-License-Identifier: MIT
// What can go wrong in kalvex-cli, and the exit status each failure ends the process with.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvex::cli {

// Bad input from the user: the message names the problem (without the program name).
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Input that cannot be used as it is (a text that the chosen encoding cannot hold): bad input
// like a usage error, but about the data, so no pointer to the help goes with it.
class DataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failed read or write. `errorNumber` is the errno value (0 if none applies).
class IoError : public std::runtime_error {
  public:
    IoError(const std::string& what, int errorNumber)
        : std::runtime_error(what), m_errorNumber(errorNumber) {}
    int ErrorNumber() const { return m_errorNumber; }

  private:
    int m_errorNumber;
};

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitIoFailure = 1;  // IoError, and memory running out
inline constexpr int kExitBadInput = 2;   // UsageError, DataError, and no arguments at all

// Each exit status with what it means, in the words of the help.
struct ExitStatusMeaning {
    int status = 0;
    std::string_view meaning;
};
inline constexpr std::array kExitStatusMeanings{
    ExitStatusMeaning{kExitSuccess, "on success"},
    ExitStatusMeaning{kExitIoFailure, "when a file or stream cannot be opened, read or written"},
    ExitStatusMeaning{kExitBadInput,
                      "on bad input (a text that the --encoding cannot hold, or "
                      "would not give back, included)"},
};

}  // namespace kalvex::cli
