// SPDX-License-Identifier: MIT
// Files named on kalvex-cli's command line (--in, --out, and a TEXT that may be a file's name),
// reached only through this interface, so that tests and the fuzzer can stand in for the disk.
#pragma once

#include <memory>
#include <string_view>

#include "cli/io.h"
#include "cli/scratch_file.h"

namespace kalvex::cli {

// Output that becomes the file's content only on Commit: until then an old file of that name is
// left exactly as it was, and dropping the object without Commit leaves nothing behind.
class OutputFile : public Output {
  public:
    virtual void Commit() = 0;
};

class Files {
  public:
    virtual ~Files() = default;
    // True if `path` names something that exists and is not a directory.
    virtual bool IsFile(std::string_view path) = 0;
    // Both throw IoError, with a message that names the file.
    virtual std::unique_ptr<Input> OpenInput(std::string_view path) = 0;
    virtual std::unique_ptr<OutputFile> CreateOutput(std::string_view path) = 0;
    // Storage for output that is not final yet and too large for memory. Throws IoError.
    virtual std::unique_ptr<ScratchFile> CreateScratch() = 0;
};

// The real file system. A regular output file is written to a temporary file in the same
// directory and renamed over the old one; a device or a pipe (/dev/null, a FIFO) is written in
// place, since renaming over it would replace it.
class RealFiles : public Files {
  public:
    bool IsFile(std::string_view path) override;
    std::unique_ptr<Input> OpenInput(std::string_view path) override;
    std::unique_ptr<OutputFile> CreateOutput(std::string_view path) override;
    // In $TMPDIR, or /tmp.
    std::unique_ptr<ScratchFile> CreateScratch() override;
};

}  // namespace kalvex::cli
