#pragma once
// The per-device preference store: settings such as "settingMAXFPS" that belong to this device,
// never to the player's save. One JSON file in the data folder, each entry tagged with its type
// so an int stays an int:
//   {"settingMAXFPS": {"int": 1}, "volume": {"float": 0.8}, "lastTrack": {"string": "Hills"}}
//
// Reading a key stored with another type answers the caller's default (an int key read with
// GetFloat gives the default, not the int). Keys are case-sensitive UTF-8 strings.
//
// A damaged file never stops the game and is never overwritten:
// - not JSON, or not a JSON object: one warning, the file is set aside as "<name>.bad-<n>" and
//   the store starts empty, so every Get answers its default;
// - an entry of the wrong shape or type among good ones: a warning for that entry; the file is
//   set aside as it was and written again at once with the good entries.
// Nothing here throws; failures are logged and answered with defaults or false. Not thread-safe:
// use it from the main thread.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class Prefs {
public:
    // Loads `file` when it exists. An empty path gives a store that lives only in memory.
    explicit Prefs(std::filesystem::path file);

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // A Set replaces the key whatever type it held. Refused with a warning, leaving the store as
    // it was: a key or string that is not valid UTF-8, and a NaN or infinite float (JSON has no
    // way to write them).
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the whole store with WriteFileAtomic (mode 0600). False, with a warning, when the
    // file could not be written; the store then stays dirty and the old file is untouched. A
    // store with no changes since it was read or last written has nothing to write: it returns
    // true at once, without a write and a sync in the middle of someone's frame.
    [[nodiscard]] bool Save();
    // True when the store holds changes the file does not.
    bool IsDirty() const { return dirty_; }
    const std::filesystem::path& File() const { return file_; }

private:
    using Value = std::variant<int, float, std::string>;

    void Load();
    void Put(std::string_view key, Value value);

    std::filesystem::path file_;
    std::map<std::string, Value, std::less<>> entries_;
    bool dirty_ = false;
    bool onDisk_ = false;  // the file holds what the store does (read whole, or written)
};

}  // namespace engine
