// SPDX-License-Identifier: MIT
#include "cli/io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kalvex::cli {

namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

}  // namespace

std::size_t FdInput::Read(char* buf, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd_, buf, n);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            const int e = errno;
            throw IoError("read error: " + ErrnoText(e), e);
        }
    }
}

FdOutput::FdOutput(int fd, std::size_t bufferSize) : fd_(fd), capacity_(bufferSize) {
    buffer_.reserve(capacity_);
}

FdOutput::~FdOutput() {
    // Best effort only: callers that care about the result flush themselves.
    if (!failed_) {
        try {
            Flush();
        } catch (const IoError&) {
        }
    }
}

void FdOutput::Write(std::string_view bytes) {
    // A block that fills the buffer on its own goes straight out: copying it gains nothing.
    if (buffer_.size() + bytes.size() <= capacity_ && bytes.size() < capacity_) {
        buffer_ += bytes;
        return;
    }
    Flush();
    if (bytes.size() >= capacity_) {
        WriteAll(bytes);  // no point copying a block that fills the buffer anyway
    } else {
        buffer_ += bytes;
    }
}

void FdOutput::Flush() {
    if (buffer_.empty()) {
        return;
    }
    // The bytes are dropped even on failure, so that a later flush does not retry them.
    try {
        WriteAll(buffer_);
    } catch (const IoError&) {
        buffer_.clear();
        throw;
    }
    buffer_.clear();
}

void FdOutput::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            failed_ = true;
            throw IoError("write error: " + ErrnoText(e), e);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

std::size_t StringInput::Read(char* buf, std::size_t n) {
    const std::size_t take = std::min({n, maxRead_, data_.size() - pos_});
    std::memcpy(buf, data_.data() + pos_, take);
    pos_ += take;
    return take;
}

}  // namespace kalvex::cli
