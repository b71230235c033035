// SPDX-License-Identifier: MIT
#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cli/args.h"

namespace kalvex::cli {

namespace {

IoError FileError(std::string_view verb, const std::string& path, int e) {
    return IoError("cannot " + std::string(verb) + " '" + ShowArg(path) + "': " + std::strerror(e),
                   e);
}

class FileInput : public Input {
  public:
    FileInput(int fd, std::string path) : m_fd(fd), m_path(std::move(path)), m_in(fd) {}
    ~FileInput() override { ::close(m_fd); }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    std::size_t Read(char* buf, std::size_t n) override {
        try {
            return m_in.Read(buf, n);
        } catch (const IoError& e) {
            throw FileError("read", m_path, e.errorNumber());
        }
    }

    std::optional<std::uint64_t> RereadableSize() override { return m_in.RereadableSize(); }

    std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n) override {
        try {
            return m_in.ReadAt(offset, buf, n);
        } catch (const IoError& e) {
            throw FileError("read", m_path, e.errorNumber());
        }
    }

  private:
    int m_fd;
    std::string m_path;
    FdInput m_in;
};

// Where the bytes go: `fd` is either the temporary file (renamed to `target` on Commit) or, for
// a device or pipe, the target itself.
class FileOutput : public OutputFile {
  public:
    FileOutput(int fd, std::string shownPath, std::string tempPath, std::string target)
        : fd_(fd),
          shownPath_(std::move(shownPath)),
          tempPath_(std::move(tempPath)),
          target_(std::move(target)),
          out_(fd) {}

    ~FileOutput() override {
        if (fd_ >= 0) {
            out_.Discard();
            ::close(fd_);
        }
        if (!committed_ && !tempPath_.empty()) {
            ::unlink(tempPath_.c_str());
        }
    }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void Write(std::string_view bytes) override {
        try {
            out_.Write(bytes);
        } catch (const IoError& e) {
            throw FileError("write", shownPath_, e.errorNumber());
        }
    }

    void Flush() override {
        try {
            out_.Flush();
        } catch (const IoError& e) {
            throw FileError("write", shownPath_, e.errorNumber());
        }
    }

    bool WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) override {
        try {
            return out_.WriteFromFile(fd, offset, size);
        } catch (const IoError& e) {
            throw FileError("write", shownPath_, e.errorNumber());
        }
    }

    // Only the temporary file is this program's own; a device or pipe has passed the bytes on.
    bool CanStartOver() const override { return !tempPath_.empty(); }

    void StartOver() override {
        out_.Discard();
        if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            throw FileError("write", shownPath_, errno);
        }
    }

    void Commit() override {
        Flush();
        if (!tempPath_.empty() && ::fsync(fd_) != 0) {
            throw FileError("write", shownPath_, errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            throw FileError("write", shownPath_, errno);
        }
        if (!tempPath_.empty() && std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            throw FileError("write", shownPath_, errno);
        }
        committed_ = true;
    }

  private:
    int fd_;
    std::string shownPath_;
    std::string tempPath_;  // empty when writing in place
    std::string target_;
    FdOutput out_;
    bool committed_ = false;
};

// The file a symbolic link finally points to, so that renaming replaces that file and not the
// link. Returns `path` itself when it is not a link.
std::string ResolveLinks(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
        return path;
    }
    // A dangling link: realpath fails, and the link is replaced like any missing file would be.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return path;
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// A name from the command line never holds a zero byte, but one passed in-process might; cut
// there, it would name some other file.
void CheckName(const std::string& name) {
    if (name.find('\0') != std::string::npos) {
        throw FileError("open", name, EINVAL);
    }
}

}  // namespace

bool RealFiles::IsFile(std::string_view path) {
    struct stat st;
    return path.find('\0') == std::string_view::npos &&
           ::stat(std::string(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<Input> RealFiles::OpenInput(std::string_view path) {
    const std::string name(path);
    CheckName(name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw FileError("open", name, errno);
    }
    return std::make_unique<FileInput>(fd, name);
}

std::unique_ptr<OutputFile> RealFiles::CreateOutput(std::string_view path) {
    const std::string shown(path);
    CheckName(shown);
    struct stat st;
    const bool exists = ::stat(shown.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        throw FileError("write", shown, EISDIR);
    }
    if (exists && !S_ISREG(st.st_mode)) {
        const int fd = ::open(shown.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            throw FileError("write", shown, errno);
        }
        return std::make_unique<FileOutput>(fd, shown, std::string(), shown);
    }

    const std::string target = ResolveLinks(shown);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = dir + "." + base + ".kalvex-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        throw FileError("write", shown, errno);
    }
    // mkostemp makes the file private; it gets the old file's permissions, or a new file's.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        throw FileError("write", shown, e);
    }
    return std::make_unique<FileOutput>(fd, shown, temp, target);
}

std::unique_ptr<ScratchFile> RealFiles::CreateScratch() {
    return CreateScratchFileIn(ScratchDirectory());
}

}  // namespace kalvex::cli
