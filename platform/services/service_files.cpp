/*
 * File and encoding helpers built on POSIX calls and OpenSSL's EVP block functions. Failures come
 * back as false, nullopt or an unlocked FileLock rather than as exceptions thrown here for a
 * failed system call, and those from the file system also write a warning with the errno text.
 * Callers therefore have to check the result before they go on.
 */
#include "platform/services/service_files.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/engine/log.h"

namespace services {
namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

}  // namespace

bool IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // Parents are made first. With only /data present, /data/a/b makes /data/a and then b. The
    // recursion ends at an existing folder, at a relative path with no parent, or at the root,
    // which is its own parent.
    if (!folder.parent_path().empty() && folder.parent_path() != folder) {
        if (!EnsurePrivateFolder(folder.parent_path())) return false;
    }
    // EEXIST counts as success, since another process may have made the folder after the check
    // above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        engine::Debug::LogWarning("services: cannot make folder " + folder.string() + ": " + ErrnoText(errno));
        return false;
    }
    return true;
}

bool AppendLine(const std::filesystem::path& file, std::string_view line) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine::Debug::LogWarning("services: cannot append to " + file.string() + ": " + ErrnoText(errno));
        return false;
    }
    // Text and newline share one buffer so that a single write can carry both.
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer.push_back('\n');
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop continues from done. A call interrupted
    // by a signal is repeated without moving on.
    while (done < buffer.size()) {
        const ssize_t n = ::write(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            engine::Debug::LogWarning("services: cannot append to " + file.string() + ": " + ErrnoText(errno));
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    return ok;
}

std::string Base64Encode(const Bytes& bytes) {
    // Four characters for every three bytes begun, plus one for the terminating NUL that
    // EVP_EncodeBlock writes. Five bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize
    // drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), int(bytes.size()));
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return Bytes{};
    Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::nullopt;
    // DecodeBlock counts the padding as zero bytes; take them off again.
    size_t size = size_t(n);
    // For "QQ==" the decoder reports 3 bytes; each '=' takes one off, which leaves 1.
    if (text.back() == '=') --size;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --size;
    out.resize(size);
    return out;
}

FileLock::FileLock(const std::filesystem::path& file) {
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        engine::Debug::LogWarning("services: cannot open lock " + file.string() + ": " + ErrnoText(errno));
        return;
    }
    // Blocks until the current holder lets go. On failure fd_ goes back to -1, so locked() is
    // false and the destructor does not close the descriptor again.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        engine::Debug::LogWarning("services: cannot lock " + file.string() + ": " + ErrnoText(errno));
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace services
