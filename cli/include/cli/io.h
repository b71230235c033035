// SPDX-License-Identifier: MIT
// Byte streams for the command-line tool: file descriptors for the real process, strings for tests.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvex::cli {

// A failed read or write. `errorNumber` is the errno value (0 if none applies).
class IoError : public std::runtime_error {
  public:
    IoError(const std::string& what, int errorNumber)
        : std::runtime_error(what), errorNumber_(errorNumber) {}
    int errorNumber() const { return errorNumber_; }

  private:
    int errorNumber_;
};

class Input {
  public:
    virtual ~Input() = default;
    // Reads up to n bytes; 0 only at the end. May return fewer than n before the end.
    virtual std::size_t Read(char* buf, std::size_t n) = 0;
};

class Output {
  public:
    virtual ~Output() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Flush() {}
};

class FdInput : public Input {
  public:
    explicit FdInput(int fd) : fd_(fd) {}
    std::size_t Read(char* buf, std::size_t n) override;

  private:
    int fd_;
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
    // Drops what is buffered, for output that is being thrown away.
    void Discard() { buffer_.clear(); }

  private:
    void WriteAll(std::string_view bytes);

    int fd_;
    std::string buffer_;
    std::size_t capacity_;
    bool failed_ = false;
};

class StringInput : public Input {
  public:
    // `maxRead` caps each Read, to imitate pipes that hand over data in small pieces.
    explicit StringInput(std::string data, std::size_t maxRead = static_cast<std::size_t>(-1))
        : data_(std::move(data)), maxRead_(maxRead) {}
    std::size_t Read(char* buf, std::size_t n) override;

  private:
    std::string data_;
    std::size_t pos_ = 0;
    std::size_t maxRead_;
};

class StringOutput : public Output {
  public:
    void Write(std::string_view bytes) override { data_ += bytes; }
    const std::string& str() const { return data_; }

  private:
    std::string data_;
};

}  // namespace kalvex::cli
