// SPDX-License-Identifier: MIT
// Byte streams for the command-line tool, and the file descriptors of the real process behind
// them (tests/support/string_io.h has strings in their place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvex::cli {

// A failed read or write. `errorNumber` is the errno value (0 if none applies).
class IoError : public std::runtime_error {
  public:
    IoError(const std::string& what, int errorNumber)
        : std::runtime_error(what), m_errorNumber(errorNumber) {}
    int ErrorNumber() const { return m_errorNumber; }

  private:
    int m_errorNumber;
};

// Bytes of a rereadable input seen where they lie rather than copied out: a regular file mapped
// into memory a window at a time.
class InputWindow {
  public:
    virtual ~InputWindow() = default;
    // Bytes [offset, offset + n) of the input, which must lie within its size; valid until the
    // next call. `downward`: the calls that follow ask for bytes below these, not above, so the
    // window is laid out to hold those. Throws IoError when the file has become shorter.
    virtual std::string_view View(std::uint64_t offset, std::size_t n, bool downward) = 0;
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
    // A way to see the input in place, about `windowSize` bytes at a time, for an input that gave
    // a RereadableSize and can be mapped; nothing for any other (a file the system will not map).
    virtual std::unique_ptr<InputWindow> OpenWindow(std::size_t windowSize) {
        (void)windowSize;
        return nullptr;
    }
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
    // program's own, not a stream that has passed the bytes on.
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
    std::unique_ptr<InputWindow> OpenWindow(std::size_t windowSize) override;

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
    // Drops what is buffered, for output that is being thrown away.
    void Discard() { m_buffer.clear(); }

  private:
    void WriteAll(std::string_view bytes);

    int m_fd;
    std::string m_buffer;
    std::size_t m_capacity;
    bool m_failed = false;
};

}  // namespace kalvex::cli
