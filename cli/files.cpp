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
#include <random>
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
            throw FileError("read", m_path, e.ErrorNumber());
        }
    }

    std::optional<std::uint64_t> RereadableSize() override { return m_in.RereadableSize(); }

    std::size_t ReadAt(std::uint64_t offset, char* buf, std::size_t n) override {
        try {
            return m_in.ReadAt(offset, buf, n);
        } catch (const IoError& e) {
            throw FileError("read", m_path, e.ErrorNumber());
        }
    }

  private:
    int m_fd;
    std::string m_path;
    FdInput m_in;
};

// How the bytes of an --out file reach it.
enum class OutputKind {
    kInPlace,    // a device or pipe, written directly: renaming over it would replace it
    kNamedTemp,  // a temporary file beside the target, renamed over it on Commit
    kNameless,   // a file with no name in the target's directory, named and renamed on Commit
};

// A name for a new file from `pattern`, whose last six characters are replaced.
std::string RandomName(const std::string& pattern) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = pattern;
    for (std::size_t i = name.size() - 6; i < name.size(); ++i) {
        name[i] = kChars[random() % (sizeof kChars - 1)];
    }
    return name;
}

class FileOutput : public OutputFile {
  public:
    // `temp` is the temporary file's name (kNamedTemp) or the pattern for one (kNameless).
    FileOutput(int fd, OutputKind kind, std::string shownPath, std::string temp, std::string target)
        : m_fd(fd),
          m_kind(kind),
          m_shownPath(std::move(shownPath)),
          m_temp(std::move(temp)),
          m_target(std::move(target)),
          m_out(fd) {}

    ~FileOutput() override {
        if (m_fd >= 0) {
            m_out.Discard();
            ::close(m_fd);
        }
        if (!m_committed && m_kind == OutputKind::kNamedTemp) {
            ::unlink(m_temp.c_str());
        }
    }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void Write(std::string_view bytes) override {
        try {
            m_out.Write(bytes);
        } catch (const IoError& e) {
            throw FileError("write", m_shownPath, e.ErrorNumber());
        }
    }

    void Flush() override {
        try {
            m_out.Flush();
        } catch (const IoError& e) {
            throw FileError("write", m_shownPath, e.ErrorNumber());
        }
    }

    bool WriteFromFile(int fd, std::uint64_t offset, std::uint64_t size) override {
        try {
            return m_out.WriteFromFile(fd, offset, size);
        } catch (const IoError& e) {
            throw FileError("write", m_shownPath, e.ErrorNumber());
        }
    }

    // A file of this program's own can, and /dev/null; a device or pipe has passed the bytes on.
    bool CanStartOver() const override { return m_out.CanStartOver(); }

    void StartOver() override {
        try {
            m_out.StartOver();
        } catch (const IoError& e) {
            throw FileError("write", m_shownPath, e.ErrorNumber());
        }
    }

    void Commit() override {
        Flush();
        if (m_kind != OutputKind::kInPlace && ::fsync(m_fd) != 0) {
            throw FileError("write", m_shownPath, errno);
        }
        if (m_kind == OutputKind::kNameless) {
            Name();
        }
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            throw FileError("write", m_shownPath, errno);
        }
        if (m_kind != OutputKind::kInPlace && std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            const int e = errno;
            ::unlink(m_temp.c_str());
            throw FileError("write", m_shownPath, e);
        }
        m_committed = true;
    }

  private:
    // Gives the nameless file a temporary name beside the target, to be renamed over it.
    void Name() {
        const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
        const std::string pattern = m_temp;
        for (int attempt = 0;; ++attempt) {
            m_temp = RandomName(pattern);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_temp.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                return;
            }
            if (errno != EEXIST || attempt == 100) {
                throw FileError("write", m_shownPath, errno);
            }
        }
    }

    int m_fd;
    OutputKind m_kind;
    std::string m_shownPath;
    std::string m_temp;
    std::string m_target;
    FdOutput m_out;
    bool m_committed = false;
};

// A file with no name in `dir` (O_TMPFILE), when the file system has them and /proc can name it
// later; -1 otherwise.
int OpenNameless(const std::string& dir) {
#ifdef O_TMPFILE
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
#else
    (void)dir;
    return -1;
#endif
}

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
        return std::make_unique<FileOutput>(fd, OutputKind::kInPlace, shown, std::string(), shown);
    }

    const std::string target = ResolveLinks(shown);
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = dir + "." + base + ".kalvex-XXXXXX";
    // Nameless until the end where the file system allows, so that nothing is left behind even
    // when the process is killed.
    OutputKind kind = OutputKind::kNameless;
    int fd = OpenNameless(dir);
    if (fd < 0) {
        kind = OutputKind::kNamedTemp;
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        throw FileError("write", shown, errno);
    }
    // The file is private so far; it gets the old file's permissions, or a new file's.
    const mode_t mode = exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    if (::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::close(fd);
        if (kind == OutputKind::kNamedTemp) {
            ::unlink(temp.c_str());
        }
        throw FileError("write", shown, e);
    }
    return std::make_unique<FileOutput>(fd, kind, shown, temp, target);
}

std::unique_ptr<ScratchFile> RealFiles::CreateScratch() {
    return CreateScratchFileIn(ScratchDirectory());
}

}  // namespace kalvex::cli
