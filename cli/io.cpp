// SPDX-License-Identifier: MIT
#include "cli/io.h"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "file_window.h"

namespace kalvex::cli {

namespace {

std::string ErrnoText(int e) { return std::strerror(e); }

}  // namespace

std::size_t Input::ReadAt(std::uint64_t, char*, std::size_t) {
    throw std::logic_error("ReadAt on an input that cannot be read again");
}

FdInput::FdInput(int fd) : m_fd(fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t start = ::lseek(fd, 0, SEEK_CUR);
        if (start >= 0) {
            m_start = static_cast<std::uint64_t>(start);
        }
    }
}

std::size_t FdInput::Read(char* buf, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(m_fd, buf, n);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            const int e = errno;
            throw IoError("read error: " + ErrnoText(e), e);
        }
    }
}

std::optional<std::uint64_t> FdInput::RereadableSize() {
    struct stat st;
    if (!m_start || ::fstat(m_fd, &st) != 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    return size > *m_start ? size - *m_start : 0;
}

std::size_t FdInput::ReadAt(std::uint64_t offset, char* buf, std::size_t n) {
    for (;;) {
        const ssize_t got = ::pread(m_fd, buf, n, static_cast<off_t>(*m_start + offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            const int e = errno;
            throw IoError("read error: " + ErrnoText(e), e);
        }
    }
}

std::unique_ptr<InputWindow> FdInput::OpenWindow(std::size_t windowSize) {
    const std::optional<std::uint64_t> size = RereadableSize();
    if (!size) {
        return nullptr;
    }
    return MapFileWindow(m_fd, *m_start, *size, windowSize);
}

FdOutput::FdOutput(int fd, std::size_t bufferSize) : m_fd(fd), m_capacity(bufferSize) {
    m_buffer.reserve(m_capacity);
}

FdOutput::~FdOutput() {
    // Best effort only: callers that care about the result flush themselves.
    if (!m_failed) {
        try {
            Flush();
        } catch (const IoError&) {
        }
    }
}

void FdOutput::Write(std::string_view bytes) {
    // A block of half the buffer or more goes straight out: copying it gains next to nothing.
    if (bytes.size() >= m_capacity / 2) {
        Flush();
        WriteAll(bytes);
        return;
    }
    if (m_buffer.size() + bytes.size() > m_capacity) {
        Flush();
    }
    m_buffer += bytes;
}

void FdOutput::Flush() {
    if (m_buffer.empty()) {
        return;
    }
    // The bytes are dropped even on failure, so that a later flush does not retry them.
    try {
        WriteAll(m_buffer);
    } catch (const IoError&) {
        m_buffer.clear();
        throw;
    }
    m_buffer.clear();
}

bool FdOutput::WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) {
    Flush();
    auto at = static_cast<off_t>(offset);
    bool started = false;
    while (size > 0) {
        const ssize_t put = ::sendfile(
            m_fd, fd, &at, static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30)));
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Some outputs take no sendfile (a descriptor opened for appending, for one): the bytes
        // then go through the process after all.
        if (put < 0 && !started && (errno == EINVAL || errno == ENOSYS)) {
            return false;
        }
        if (put <= 0) {
            const int e = put < 0 ? errno : EIO;
            m_failed = true;
            throw IoError("write error: " + ErrnoText(e), e);
        }
        started = true;
        size -= static_cast<std::uint64_t>(put);
    }
    return true;
}

void FdOutput::WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(m_fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int e = errno;
            m_failed = true;
            throw IoError("write error: " + ErrnoText(e), e);
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

}  // namespace kalvex::cli
