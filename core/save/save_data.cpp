#include "core/save/save_data.h"

#include <system_error>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace fs = std::filesystem;
using engine::Debug;

namespace {

// Temporaries of writes that a crash or a kill cut short; the rename never happened, so the
// file they were meant for is intact and they are of no use.
void RemoveStaleTemporaries(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefixes[] = {path.filename().string() + ".tmp-",
                                    SaveData::BackupPath(path).filename().string() + ".tmp-"};
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const std::string& prefix : prefixes) {
            if (name.starts_with(prefix)) fs::remove(it->path(), ec);
        }
    }
}

// Moves an unreadable save out of the way with a line that says why. False when it could not be
// moved, so the caller must not write over it.
bool SetAsideUnreadable(const fs::path& path, const std::string& why) {
    const fs::path aside = engine::SetAside(path);
    if (aside.empty()) {
        Debug::LogError("save: " + path.filename().string() + " cannot be read (" + why +
                        ") and cannot be moved aside; it is left in place");
        return false;
    }
    Debug::LogError("save: " + path.filename().string() + " cannot be read (" + why + "); kept as " +
                    aside.filename().string());
    return true;
}

}  // namespace

fs::path SaveData::BackupPath(const fs::path& path) {
    fs::path backup = path;
    backup += ".bak";
    return backup;
}

SaveLoadResult SaveData::Load(const fs::path& path) { return SecureJsonSerializer::DeserializeFromFile(path, true); }

SaveLoadResult SaveData::LoadWithRecovery(const fs::path& path) {
    RemoveStaleTemporaries(path);
    SaveLoadResult main = Load(path);
    if (main.status == SaveLoadStatus::Loaded) return main;
    if (main.status == SaveLoadStatus::Unreadable) SetAsideUnreadable(path, main.error);

    const fs::path backupPath = BackupPath(path);
    SaveLoadResult backup = Load(backupPath);
    if (backup.status == SaveLoadStatus::Loaded) {
        Debug::LogWarning("save: " + std::string(main.status == SaveLoadStatus::Missing ? "no " : "unreadable ") +
                          path.filename().string() + "; loaded the backup " + backupPath.filename().string());
        return backup;
    }
    if (backup.status == SaveLoadStatus::Unreadable) SetAsideUnreadable(backupPath, backup.error);
    // The caller starts from a fresh container; the reason was logged above.
    SaveLoadResult none;
    none.status = main.status;
    none.error = main.error;
    return none;
}

bool SaveData::Save(const fs::path& path, const DataContainer& container, std::string& json) {
    std::string text = SecureJsonSerializer::SerializeToJson(container, true);
    if (text.empty()) {
        Debug::LogError("save: nothing written: the save text could not be made");
        return false;
    }
    // The file being replaced becomes the backup when it is a good save; one that cannot be read
    // is moved aside instead, never written over.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) {
        const auto old = engine::ReadFile(path, kMaxSaveFileBytes);
        SaveLoadResult check;
        if (old) check = SecureJsonSerializer::DeserializeFromJson(*old, true);
        if (old && check.status == SaveLoadStatus::Loaded) {
            if (!engine::WriteFileAtomic(BackupPath(path), *old, true))
                Debug::LogWarning("save: the backup could not be refreshed; writing the save anyway");
        } else if (!SetAsideUnreadable(path, old ? check.error : "the file cannot be read")) {
            Debug::LogError("save: nothing written, so the unreadable file is not lost");
            return false;
        }
    }
    if (!engine::WriteFileAtomic(path, text, true)) return false;
    json = std::move(text);
    return true;
}

std::unique_ptr<DataContainer> SaveData::StringToData(std::string_view data, std::string* error) {
    if (data.empty()) {
        if (error) *error = "the text is empty";
        return nullptr;
    }
    SaveLoadResult result = SecureJsonSerializer::DeserializeFromJson(data, true);
    if (error) *error = result.error;
    return std::move(result.data);
}
