#include "platform/engine/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

void WarnCannotWrite(const fs::path& path, const std::string& why) {
    Debug::LogWarning("file: cannot write " + path.string() + ": " + why);
}

int OpenRetrying(const char* path, int flags) {
    int fd;
    do {
        fd = ::open(path, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything, continuing after short writes and signals. False with errno set on error.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Makes the rename itself durable: the folder's entry is what a crash would otherwise lose.
int SyncFolder(const fs::path& folder) {
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

}  // namespace

std::optional<std::string> ReadFile(const fs::path& path, size_t maxBytes) {
    // Non-blocking so that a named pipe in the way is refused rather than waited on; regular files
    // ignore the flag.
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is an ordinary answer (first run); anything else is worth a line.
        if (errno != ENOENT) Debug::LogWarning("file: cannot read " + path.string() + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Debug::LogWarning("file: cannot read " + path.string() + ": " + ErrnoText(error));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Debug::LogWarning("file: cannot read " + path.string() + ": not a regular file");
        return std::nullopt;
    }
    if (static_cast<uint64_t>(info.st_size) > maxBytes) {
        ::close(fd);
        Debug::LogWarning("file: refusing " + path.string() + ": " + std::to_string(info.st_size) +
                          " bytes, more than " + std::to_string(maxBytes));
        return std::nullopt;
    }

    std::string contents;
    contents.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            Debug::LogWarning("file: cannot read " + path.string() + ": " + ErrnoText(error));
            return std::nullopt;
        }
        // The file may have grown since fstat; the limit holds for what is actually read.
        if (contents.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            Debug::LogWarning("file: refusing " + path.string() + ": more than " + std::to_string(maxBytes) + " bytes");
            return std::nullopt;
        }
        contents.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return contents;
}

bool WriteFileAtomic(const fs::path& path, std::string_view contents, bool ownerOnly) {
    if (path.empty() || !path.has_filename()) {
        WarnCannotWrite(path, "not a file name");
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        WarnCannotWrite(path, ec.message());
        return false;
    }

    // A unique name beside the target, so the rename stays within one file system and two
    // writers never share a temporary.
    std::string temp = (folder / (path.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        WarnCannotWrite(path, ErrnoText(errno));
        return false;
    }

    auto fail = [&](int error, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.c_str());
        WarnCannotWrite(path, ErrnoText(error));
        return false;
    };
    // fchmod is not narrowed by the umask, so the mode is exactly the one asked for.
    if (::fchmod(fd, ownerOnly ? 0600 : 0644) != 0) return fail(errno, true);
    if (!WriteAll(fd, contents)) return fail(errno, true);
    if (::fsync(fd) != 0) return fail(errno, true);
    if (::close(fd) != 0) return fail(errno, false);
    if (::rename(temp.c_str(), path.c_str()) != 0) return fail(errno, false);

    // The new contents are in place; a folder that cannot be synced only leaves the rename's
    // durability to the file system, so this is reported but still counts as written.
    if (const int error = SyncFolder(folder); error != 0) {
        Debug::LogWarning("file: wrote " + path.string() + " but could not sync its folder: " + ErrnoText(error));
    }
    return true;
}

fs::path SetAside(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) {
        Debug::LogWarning("file: cannot set aside " + path.string() + ": it does not exist");
        return {};
    }
    constexpr int kMaxCopies = 9999;
    for (int n = 1; n <= kMaxCopies; ++n) {
        fs::path aside = path;
        aside += ".bad-" + std::to_string(n);
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            Debug::LogWarning("file: cannot set aside " + path.string() + ": " + ErrnoText(errno));
            return {};
        }
        return aside;
    }
    Debug::LogWarning("file: cannot set aside " + path.string() + ": " + std::to_string(kMaxCopies) +
                      " copies are set aside already");
    return {};
}

}  // namespace engine
