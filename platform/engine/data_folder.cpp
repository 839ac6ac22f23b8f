/*
 * Finds the folder for the game's files and creates it when needed. ResolveDataFolder takes the
 * first usable source (override, XDG_DATA_HOME, HOME), tidies the path and hands it to
 * MakeFolders. The first source that yields a path is final: if its folder cannot be made, the
 * answer is empty and the later sources are not tried.
 */
#include "platform/engine/data_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/engine/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "tarnwick";

// The variable as an absolute path, or empty when it is unset, empty or relative.
fs::path AbsoluteFromEnvironment(const EnvironmentLookup& environment, std::string_view name) {
    const std::optional<std::string> value = environment(name);
    if (!value || value->empty()) return {};
    fs::path path(*value);
    return path.is_absolute() ? path : fs::path();
}

// Makes each missing folder on the way with mode 0700. Answers the errno of the first failure.
int MakeFolders(const fs::path& folder) {
    fs::path partial;
    struct stat info {};
    for (const fs::path& part : folder) {
        // For "/home/x" partial becomes "/", "/home" and then "/home/x", so each parent exists
        // before its child is made.
        partial /= part;
        // EEXIST also covers a plain file of that name. In the middle of the path the next mkdir
        // then fails; at the end the check after the loop answers ENOTDIR.
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        // Saved at once, because the stat below may overwrite errno.
        const int error = errno;
        // Some file systems report a folder that exists but is read-only as EROFS or EACCES.
        if (::stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        return error;
    }
    if (::stat(folder.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(std::string_view name) {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

fs::path ResolveDataFolder(std::optional<fs::path> override) {
    return ResolveDataFolder(std::move(override), ProcessEnvironment);
}

fs::path ResolveDataFolder(std::optional<fs::path> override, const EnvironmentLookup& environment) {
    fs::path folder;
    if (override && !override->empty()) {
        std::error_code ec;
        folder = fs::absolute(*override, ec);
        if (ec) {
            Debug::LogWarning("data folder: cannot use " + override->string() + ": " + ec.message());
            return {};
        }
    } else if (fs::path xdg = AbsoluteFromEnvironment(environment, "XDG_DATA_HOME"); !xdg.empty()) {
        folder = xdg / kFolderName;
    } else if (fs::path home = AbsoluteFromEnvironment(environment, "HOME"); !home.empty()) {
        folder = home / ".local" / "share" / kFolderName;
    } else {
        Debug::LogWarning("data folder: neither XDG_DATA_HOME nor HOME names an absolute folder; use --data-dir");
        return {};
    }
    folder = folder.lexically_normal();
    // The root "/" has no filename either, but it is its own parent and stays as it is.
    if (!folder.has_filename() && folder.has_parent_path()) folder = folder.parent_path();  // "a/b/" -> "a/b"
    if (const int error = MakeFolders(folder); error != 0) {
        Debug::LogWarning("data folder: cannot create " + folder.string() + ": " +
                          std::error_code(error, std::generic_category()).message());
        return {};
    }
    return folder;
}

}  // namespace engine
