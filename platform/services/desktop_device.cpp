/*
 * Answers questions about the machine (free disk space, locale, renderer) and hands links to an
 * external opener program. Environment lookup and program start are passed in as functions, with
 * SpawnDetached as the default opener, so both can be replaced. A link goes through IsOpenableUrl
 * before OpenUrl builds an argument list from it, and no shell takes part. Locale answers come
 * from the environment on each call and aren't cached.
 */
#include "platform/services/device.h"

#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/engine/log.h"

extern char** environ;

namespace services {

// Accepts only lower-case http, https and mailto prefixes. As the text then starts with one of
// these, the opener can't take it for a command-line option.
bool IsOpenableUrl(std::string_view url) {
    const bool web = url.starts_with("http://") || url.starts_with("https://");
    const bool mail = url.starts_with("mailto:");
    if (!web && !mail) return false;
    if (url.size() <= (mail ? 7u : 8u)) return false;
    // Refuses spaces and control characters. With unsigned char, bytes from 0x80 up don't turn
    // negative and do pass.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

// Splits a POSIX or hyphenated locale name: "de_DE.UTF-8" is cut to "de_DE" and gives "de" and
// "DE". Language and region are judged separately, so one can be set while the other stays empty.
LocaleParts ParseLocale(std::string_view locale) {
    LocaleParts parts;
    const size_t end = locale.find_first_of(".@");
    std::string_view name = locale.substr(0, end);
    // Tested after the cut, so "C.UTF-8" counts as "C" and yields neither part.
    if (name.empty() || name == "C" || name == "POSIX") return parts;
    const size_t sep = name.find_first_of("_-");
    std::string_view language = name.substr(0, sep);
    auto alpha = [](std::string_view s) {
        return !s.empty() && s.size() <= 8 &&
               std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
    };
    if (alpha(language)) {
        std::string lower;
        for (unsigned char c : language) lower.push_back(char(std::tolower(c)));
        parts.language = lower;
    }
    if (sep != std::string_view::npos) {
        std::string_view region = name.substr(sep + 1);
        // Two letters or three digits: "es-419" keeps "419". In "zh-Hant-TW" all after the first
        // separator is "Hant-TW", which fits neither form, so the region stays unset.
        const bool code = (region.size() == 2 && alpha(region)) ||
                          (region.size() == 3 && std::all_of(region.begin(), region.end(),
                                                             [](unsigned char c) { return std::isdigit(c) != 0; }));
        if (code) {
            std::string upper;
            for (unsigned char c : region) upper.push_back(char(std::toupper(c)));
            parts.region = upper;
        }
    }
    return parts;
}

// The initializers read config_, since config has been moved from by then.
DesktopDevice::DesktopDevice(DesktopDeviceConfig config, engine::EnvironmentLookup environment, Opener opener)
    : config_(std::move(config)),
      environment_(std::move(environment)),
      opener_(std::move(opener)),
      graphicsName_(config_.graphicsDeviceName),
      shaderLevel_(config_.graphicsShaderLevel) {
    if (!opener_) opener_ = SpawnDetached;
}

// External storage falls back to the internal path when none is configured. The result is in
// bytes, or nullopt when the path is empty or can't be queried.
std::optional<uint64_t> DesktopDevice::FreeDiskSpace(Storage storage) const {
    const std::filesystem::path& where = storage == Storage::External && !config_.externalStorage.empty()
                                             ? config_.externalStorage
                                             : config_.internalStorage;
    struct statvfs info {};
    if (where.empty() || ::statvfs(where.c_str(), &info) != 0) {
        engine::Debug::LogWarning("device: cannot tell the free space of " + where.string());
        return std::nullopt;
    }
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // give 4096000. Widening first keeps the product from overflowing a narrower type.
    return uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
}

LocaleParts DesktopDevice::Locale() const {
    // The order the C library itself follows for messages: LC_ALL, then LC_MESSAGES, then LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto value = environment_ ? environment_(name) : std::nullopt;
        // The first non-empty variable decides, even if it parses to nothing: LC_ALL=C hides a
        // LANG of "de_DE".
        if (value && !value->empty()) return ParseLocale(*value);
    }
    return {};
}

std::optional<std::string> DesktopDevice::RegionCode() const { return Locale().region; }
std::optional<std::string> DesktopDevice::LanguageCode() const { return Locale().language; }

void DesktopDevice::SetRendererInfo(std::string deviceName, int shaderLevel) {
    graphicsName_ = std::move(deviceName);
    shaderLevel_ = shaderLevel;
}

bool DesktopDevice::OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        engine::Debug::LogWarning("device: refused to open a link that is not a plain web or mail address");
        return false;
    }
    const std::vector<std::string> argv{config_.openerProgram, std::string(url)};
    if (!opener_(argv)) {
        engine::Debug::LogWarning("device: could not start " + config_.openerProgram + " to open a link");
        return false;
    }
    return true;
}

// True means that the program was started, not that it opened the address.
bool DesktopDevice::SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers borrow from argv, which has to outlive the spawn call. The list must end with a
    // null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value, not errno. The p variant searches PATH for the
    // program.
    const int error = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    if (error != 0) {
        engine::Debug::LogWarning("device: cannot start " + argv[0] + ": " + std::strerror(error));
        return false;
    }
    // The opener usually hands the address on and exits at once; reap it without blocking the game.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace services
