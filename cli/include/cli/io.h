// SPDX-License-Identifier: MIT
// Byte streams for the command-line tool, and the file descriptors of the real process behind
// them (tests/support/string_io.h has strings in their place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/errors.h"

namespace kalvex::cli {

// Memory that read() and write() copy into and out of. It starts on a page boundary: on some
// machines the kernel copies to or from an address off a 32-byte boundary at a third of the
// speed, slower than everything the program does with the bytes.
class IoBuffer {
  public:
    explicit IoBuffer(std::size_t size);
    char* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

  private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], Free> m_data;
    std::size_t m_size;
};

class Input {
  public:
    virtual ~Input() = default;
    // Reads up to n bytes; 0 only at the end. May return fewer than n before the end.
    virtual std::size_t Read(char* buf, std::size_t n) = 0;

    // An input that can be read again from any point (a regular file) gives its size, counted
    // from where it began; a pipe, a terminal or a stream gives nothing.
    virtual std::optional<std::uint64_t> RereadableSize() { return std::nullopt; }
    // Reads up to n bytes at `offset` from where the input began, without moving Read's place;
    // 0 at the end. Only for inputs that gave a RereadableSize.
    virtual std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n);
};

class Output {
  public:
    virtual ~Output() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Flush() {}
    // Writes `size` bytes of the regular file `fd` from `offset` without passing them through
    // the process, if this output can; false (and nothing written) if it cannot.
    virtual bool WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) {
        (void)fd;
        (void)offset;
        (void)size;
        return false;
    }
    // Whether everything written so far can be dropped to start again: a new file of this
    // program's own, a file written at its end, /dev/null; not a stream that has passed the bytes
    // on.
    virtual bool CanStartOver() const { return false; }
    // Drops everything written so far. Only where CanStartOver.
    virtual void StartOver() {}
};

// Rereadable when the descriptor is a regular file; it then begins at the descriptor's offset
// when the object is made.
class FdInput : public Input {
  public:
    explicit FdInput(int fd);
    std::size_t Read(char* buf, std::size_t n) override;
    std::optional<std::uint64_t> RereadableSize() override;
    std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n) override;

  private:
    int m_fd;
    std::optional<std::uint64_t> m_start;  // the offset it began at, for a regular file
};

// Buffers output in large blocks; Flush (or a large Write) hands it to the descriptor.
class FdOutput : public Output {
  public:
    explicit FdOutput(int fd, std::size_t bufferSize = 256 * 1024);
    ~FdOutput() override;
    FdOutput(const FdOutput&) = delete;
    FdOutput& operator=(const FdOutput&) = delete;

    void Write(std::string_view bytes) override;
    void Flush() override;
    bool WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) override;
    // /dev/null, or a regular file that is at its end and not opened for appending: cut back to
    // where it was. Appending is left alone, since others may be appending to the same file.
    bool CanStartOver() const override { return m_discards || m_start.has_value(); }
    void StartOver() override;
    // Drops what is buffered, for output that is being thrown away.
    void Discard() { m_length = 0; }

  private:
    void WriteAll(std::string_view bytes);

    int m_fd;
    IoBuffer m_buffer;
    std::size_t m_length = 0;
    bool m_failed = false;
    bool m_discards = false;               // /dev/null
    std::optional<std::uint64_t> m_start;  // where a regular file at its end began
};

// Writes a note, a warning or an error message to standard error and flushes it. Failing to show
// it must not fail the command or hide how it ended, so a failed write is ignored.
void WriteQuietly(Output& err, std::string_view text);

}  // namespace kalvex::cli
