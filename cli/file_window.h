// SPDX-License-Identifier: MIT
// A regular file seen in place: mapped into memory a window at a time, so that reading it costs no
// copy, and unmapped as the window moves on, so that the pages seen do not pile up in the
// process's memory however large the file is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "cli/io.h"

namespace kalvex::cli {

// Bytes [start, start + size) of the regular file `fd` in windows of about `windowSize` bytes;
// nothing if the file cannot be mapped. A file cut short while it is mapped ends the process
// with status 1 and a message rather than a bus error (the system's only report of it).
std::unique_ptr<InputWindow> MapFileWindow(int fd, std::uint64_t start, std::uint64_t size,
                                           std::size_t windowSize);

}  // namespace kalvex::cli
