#pragma once
// What the game asks of the device: free disk space, the locale's region and language, the
// graphics device and its shader level (for the quality tier), and opening a web or mail link in
// the desktop's own program.
//
// Links are handed to the opener as one argument, never through a shell, and only http, https
// and mailto addresses without blanks or control characters are opened at all, so no address can
// make the game run anything else.
//
// Implementations: DesktopDevice (statvfs, the locale environment, the renderer or a setting,
// xdg-open through posix_spawnp) and FakeDevice (tests).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/data_folder.h"
#include "platform/services/call_log.h"

namespace services {

enum class Storage { Internal, External };

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // Free bytes available to the game; nullopt when the query fails.
    virtual std::optional<uint64_t> FreeDiskSpace(Storage storage) const = 0;
    // Upper-case region code ("DE", "US"); nullopt when the locale names none.
    virtual std::optional<std::string> RegionCode() const = 0;
    // Lower-case language code ("de", "en"); nullopt when the locale names none.
    virtual std::optional<std::string> LanguageCode() const = 0;
    virtual std::string GraphicsDeviceName() const = 0;
    virtual int GraphicsShaderLevel() const = 0;
    // False, with a log line, when the address is refused or the opener could not be started.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// True for http://, https:// and mailto: addresses without blanks or control characters.
bool IsOpenableUrl(std::string_view url);

// Locale strings such as "de_DE.UTF-8" or "pt_BR@euro"; "C" and "POSIX" name nothing.
struct LocaleParts {
    std::optional<std::string> language;
    std::optional<std::string> region;
};
LocaleParts ParseLocale(std::string_view locale);

struct DesktopDeviceConfig {
    std::filesystem::path internalStorage;       // the data folder
    std::filesystem::path externalStorage;       // e.g. the player's home; empty: same as internal
    std::string graphicsDeviceName = "Desktop";  // used until a renderer reports its own
    int graphicsShaderLevel = 35;
    std::string openerProgram = "xdg-open";  // found on PATH
};

class DesktopDevice : public DeviceInfo {
public:
    // Runs the opener with argv; true when it was started.
    using Opener = std::function<bool(const std::vector<std::string>& argv)>;

    explicit DesktopDevice(DesktopDeviceConfig config,
                           engine::EnvironmentLookup environment = engine::ProcessEnvironment, Opener opener = {});

    std::optional<uint64_t> FreeDiskSpace(Storage storage) const override;
    std::optional<std::string> RegionCode() const override;
    std::optional<std::string> LanguageCode() const override;
    std::string GraphicsDeviceName() const override { return graphicsName_; }
    int GraphicsShaderLevel() const override { return shaderLevel_; }
    bool OpenUrl(std::string_view url) override;

    // The renderer, once it is up, reports what it runs on.
    void SetRendererInfo(std::string deviceName, int shaderLevel);

    // Starts `argv[0]` (looked up on PATH) with exactly these arguments and no shell; the child is
    // reaped in the background.
    static bool SpawnDetached(const std::vector<std::string>& argv);

private:
    LocaleParts Locale() const;

    DesktopDeviceConfig config_;
    engine::EnvironmentLookup environment_;
    Opener opener_;
    std::string graphicsName_;
    int shaderLevel_;
};

class FakeDevice : public DeviceInfo {
public:
    std::optional<uint64_t> FreeDiskSpace(Storage storage) const override {
        return storage == Storage::Internal ? internalFree : externalFree;
    }
    std::optional<std::string> RegionCode() const override { return region; }
    std::optional<std::string> LanguageCode() const override { return language; }
    std::string GraphicsDeviceName() const override { return graphicsDeviceName; }
    int GraphicsShaderLevel() const override { return shaderLevel; }
    bool OpenUrl(std::string_view url) override {
        log.Record("OpenUrl " + std::string(url));
        if (!IsOpenableUrl(url)) return false;
        opened.emplace_back(url);
        return true;
    }

    std::optional<uint64_t> internalFree = 8ull << 30;
    std::optional<uint64_t> externalFree = 32ull << 30;
    std::optional<std::string> region = std::string("US");
    std::optional<std::string> language = std::string("en");
    std::string graphicsDeviceName = "Fake GPU";
    int shaderLevel = 45;
    std::vector<std::string> opened;
    CallLog log;
};

}  // namespace services
