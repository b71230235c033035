// SPDX-License-Identifier: MIT
#include "cli/io.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kalvex::cli {

namespace {

// Moves bytes between the process and file descriptors that it neither opens nor closes. Reads and
// writes are tried again when a signal interrupts them, and their failures become IoError with an
// errno value. FdOutput gathers small writes in an aligned buffer; large writes and file-to-file
// copies flush that buffer first, so bytes leave in the order they were given. What the
// constructors learn about a descriptor decides later whether an input can be reread and whether
// an output can start over.
constexpr std::align_val_t kIoAlignment{4096};
constexpr std::size_t kDirectWrite = 32 * 1024;

std::string ErrnoText(int e) { return std::strerror(e); }

// Device numbers are compared, not paths, so the null device is recognised whatever name it was
// opened by.
bool IsNullDevice(const struct stat& st) {
    struct stat null;
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           st.st_rdev == null.st_rdev;
}

}  // namespace

// At least one byte is requested, though Size() still reports 0 for a size of 0. The memory is not
// initialised.
IoBuffer::IoBuffer(std::size_t size)
    : m_data(static_cast<char*>(::operator new[](std::max<std::size_t>(size, 1), kIoAlignment))),
      m_size(size) {}

// Memory from an aligned new must go back through the delete with the same alignment, which the
// default deleter would not use.
void IoBuffer::Free::operator()(char* p) const { ::operator delete[](p, kIoAlignment); }

// Reaching this is a mistake in the calling code, not a failed read, so it is a logic_error that
// handlers for IoError do not catch.
std::size_t Input::ReadAt(std::uint64_t, char*, std::size_t) {
    throw std::logic_error("ReadAt on an input that cannot be read again");
}

FdInput::FdInput(int fd) : m_fd(fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Seeking by 0 only asks for the offset. If that fails, m_start stays empty and the input
        // counts as one that cannot be reread.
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
            // errno is saved first, since building the message may change it.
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
    // A file cut to below its starting offset gives 0, where the unsigned subtraction would wrap
    // to a huge size. Starting at 100, a size of 250 gives 150 and a size of 40 gives 0.
    return size > *m_start ? size - *m_start : 0;
}

std::size_t FdInput::ReadAt(std::uint64_t offset, char* buf, std::size_t n) {
    for (;;) {
        // pread takes its own offset and leaves the descriptor's alone, so Read carries on where
        // it was. m_start must be set here, which a size from RereadableSize guarantees.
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

FdOutput::FdOutput(int fd, std::size_t bufferSize) : m_fd(fd), m_buffer(bufferSize) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // Nothing is known about the descriptor, so CanStartOver stays false; writing is still
        // attempted as usual.
        return;
    }
    m_discards = IsNullDevice(st);
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    // Bytes after the offset are someone else's, and truncating would take them too.
    if (S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) == 0 && at == st.st_size) {
        m_start = static_cast<std::uint64_t>(at);
    }
}

// No IoError may leave a destructor, as that would end the program. After a failed write the
// buffer is not flushed, so later bytes do not land behind a gap.
FdOutput::~FdOutput() {
    // Best effort only: callers that care about the result flush themselves.
    if (!m_failed) {
        try {
            Flush();
        } catch (const IoError&) {
        }
    }
}

// The direct path starts at 32 KiB or half the buffer, whichever is less: a 16 KiB buffer sends
// blocks from 8 KiB straight out. A smaller block therefore fits once the buffer has been flushed.
void FdOutput::Write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // A large block goes straight out: the system call costs less than copying it.
    if (bytes.size() >= std::min<std::size_t>(kDirectWrite, m_buffer.Size() / 2)) {
        Flush();
        WriteAll(bytes);
        return;
    }
    if (m_length + bytes.size() > m_buffer.Size()) {
        Flush();
    }
    std::memcpy(m_buffer.Data() + m_length, bytes.data(), bytes.size());
    m_length += bytes.size();
}

void FdOutput::Flush() {
    if (m_length == 0) {
        return;
    }
    // The bytes are dropped even on failure, so that a later flush does not retry them.
    const std::string_view bytes(m_buffer.Data(), m_length);
    m_length = 0;
    WriteAll(bytes);
}

void FdOutput::StartOver() {
    Discard();
    // Truncating does not move the offset. If output began at 100 and reached 150, the next write
    // without the seek would land at 150 and leave a gap of zeros. The null device has no m_start
    // and needs only the discard.
    if (m_start && (::ftruncate(m_fd, static_cast<off_t>(*m_start)) != 0 ||
                    ::lseek(m_fd, static_cast<off_t>(*m_start), SEEK_SET) < 0)) {
        const int e = errno;
        m_failed = true;
        throw IoError("write error: " + ErrnoText(e), e);
    }
}

bool FdOutput::WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) {
    Flush();
    auto at = static_cast<off_t>(offset);
    bool started = false;
    while (size > 0) {
        // sendfile advances `at` itself, so only `size` is counted down here. The limit of 1 GiB a
        // call keeps the count within size_t even where that has 32 bits.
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
            // A result of 0 means the source ended before `size` bytes. No errno belongs to it, so
            // EIO stands in, and going on would loop forever.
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
        // write may accept only part: if it takes 60 of 100 bytes, the next round offers the other
        // 40.
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

// Only IoError is swallowed; other exceptions still reach the caller.
void WriteQuietly(Output& err, std::string_view text) {
    try {
        err.Write(text);
        err.Flush();
    } catch (const IoError&) {
    }
}

}  // namespace kalvex::cli
