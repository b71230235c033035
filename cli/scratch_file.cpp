// SPDX-License-Identifier: MIT
#include "cli/scratch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "cli/args.h"

namespace kalvex::cli {

namespace {

// Holds bytes in a temporary file without a name until they are copied to an Output or dropped.
// CreateScratchFileIn opens the file and hands the descriptor to a DiskScratch, which owns it and
// closes it when destroyed. Reads and writes pass explicit offsets, so m_size alone says where the
// data ends and the descriptor's own position plays no part.
IoError ScratchError(std::string_view what, const std::string& dir, int e) {
    return IoError(
        std::string(what) + " a temporary file in '" + ShowArg(dir) + "': " + std::strerror(e), e);
}

// Opens a file in `dir` that has no name; -1 with errno set on failure.
int OpenNameless(const std::string& dir) {
#ifdef O_TMPFILE
    // With O_TMPFILE, O_EXCL means that the file cannot be linked to a name later.
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    // Older kernels and some file systems (network ones, overlays) do not have it.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
#endif
    // mkostemp overwrites the X's in place, so the string must be writable, and unlink then needs
    // the changed name.
    std::string name = dir + "/.kalvex-XXXXXX";
    const int fd2 = ::mkostemp(name.data(), O_CLOEXEC);
    // The open descriptor keeps the file usable after its name is gone. On failure nothing runs in
    // between, so the caller still finds mkostemp's errno.
    if (fd2 >= 0) {
        ::unlink(name.c_str());
    }
    return fd2;
}

class DiskScratch : public ScratchFile {
  public:
    DiskScratch(int fd, std::string dir) : m_fd(fd), m_dir(std::move(dir)) {}
    ~DiskScratch() override { ::close(m_fd); }
    DiskScratch(const DiskScratch&) = delete;
    DiskScratch& operator=(const DiskScratch&) = delete;

    void Append(std::string_view bytes) override {
        while (!bytes.empty()) {
            // pwrite may take less than it is given: if 4 of 10 bytes go out, m_size grows by 4
            // and the next turn writes the other 6 there.
            const ssize_t put =
                ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(m_size));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw ScratchError("cannot write", m_dir, errno);
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
            m_size += static_cast<std::uint64_t>(put);
        }
    }

    void Clear() override {
        // Gives the blocks back, so that a long input with many invalid bytes needs no more
        // disk than the longest run between two of them.
        if (::ftruncate(m_fd, 0) != 0) {
            throw ScratchError("cannot write", m_dir, errno);
        }
        m_size = 0;
    }

    void CopyTo(Output& out) override {
        if (out.WriteFromFile(m_fd, 0, m_size)) {
            return;
        }
        constexpr std::size_t kPiece = 1024 * 1024;
        std::string piece(kPiece, '\0');
        for (std::uint64_t at = 0; at < m_size;) {
            // The last piece is cut to what remains: 2.5 MiB is read as 1, 1 and 0.5 MiB.
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, m_size - at));
            const ssize_t got = ::pread(m_fd, piece.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended before m_size; pread sets no errno for that, hence EIO.
            if (got <= 0) {
                throw ScratchError("cannot read", m_dir, got < 0 ? errno : EIO);
            }
            out.Write(std::string_view(piece.data(), static_cast<std::size_t>(got)));
            at += static_cast<std::uint64_t>(got);
        }
    }

  private:
    int m_fd;
    std::string m_dir;
    std::uint64_t m_size = 0;
};

}  // namespace

std::unique_ptr<ScratchFile> CreateScratchFileIn(const std::string& dir) {
    const int fd = OpenNameless(dir);
    if (fd < 0) {
        throw ScratchError("cannot create", dir, errno);
    }
    return std::make_unique<DiskScratch>(fd, dir);
}

std::string ScratchDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace kalvex::cli
