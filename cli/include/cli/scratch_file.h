// SPDX-License-Identifier: MIT
// Temporary storage on disk for output that is not final yet, for when it is too large to hold in
// memory.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/io.h"

namespace kalvex::cli {

// Bytes kept aside in order. Every method throws IoError with a message that says what failed.
class ScratchFile {
  public:
    virtual ~ScratchFile() = default;
    virtual void Append(std::string_view bytes) = 0;
    // Drops everything appended so far.
    virtual void Clear() = 0;
    // Writes everything appended since the last Clear to `out`.
    virtual void CopyTo(Output& out) = 0;
};

// A file in `dir` that has no name from the moment it exists (O_TMPFILE, or a name removed at
// once where the file system lacks it), so that it is gone when the object is, and when the
// process ends however it ends.
std::unique_ptr<ScratchFile> CreateScratchFileIn(const std::string& dir);

// $TMPDIR when it is set and not empty, /tmp otherwise.
std::string ScratchDirectory();

}  // namespace kalvex::cli
