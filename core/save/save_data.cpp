#include "core/save/save_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "platform/crypto/digest.h"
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

// What this process last wrote to each save file: the file as it stood on disk and the digest of
// its text. A file that still matches both is a good save without being decrypted again.
struct WrittenSave {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    Security::Sha256Digest digest{};
};

std::mutex writtenMutex;
std::map<std::string, WrittenSave> writtenSaves;

std::optional<struct stat> StatFile(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return info;
}

bool SameFile(const WrittenSave& written, const struct stat& info) {
    return written.device == info.st_dev && written.inode == info.st_ino && written.size == info.st_size &&
           written.modified.tv_sec == info.st_mtim.tv_sec && written.modified.tv_nsec == info.st_mtim.tv_nsec;
}

void RememberWritten(const fs::path& path, std::string_view text) {
    const auto info = StatFile(path);
    std::lock_guard lock(writtenMutex);
    if (!info) {
        writtenSaves.erase(path.string());
        return;
    }
    writtenSaves[path.string()] = {info->st_dev, info->st_ino, info->st_size, info->st_mtim, Security::Sha256(text)};
}

// True when `text`, just read from `path`, is the save this process wrote there last.
bool IsLastWritten(const fs::path& path, std::string_view text) {
    const auto info = StatFile(path);
    if (!info) return false;
    std::lock_guard lock(writtenMutex);
    const auto it = writtenSaves.find(path.string());
    return it != writtenSaves.end() && SameFile(it->second, *info) && it->second.digest == Security::Sha256(text);
}

// Makes the good save at `path` the backup. A second name for the same file is enough, as no save
// is ever written in place; where the file system has no such names, the text is written out.
// The main file's own write syncs the folder afterwards, which makes this rename durable too.
bool RefreshBackup(const fs::path& path, std::string_view text) {
    const fs::path backup = SaveData::BackupPath(path);
    fs::path temp = backup;
    temp += ".tmp-link-" + std::to_string(::getpid());
    ::unlink(temp.c_str());  // one a killed process of the same number left
    if (::link(path.c_str(), temp.c_str()) == 0) {
        const bool renamed = ::rename(temp.c_str(), backup.c_str()) == 0;
        // Renaming onto another name of the same file does nothing, and leaves the temporary.
        ::unlink(temp.c_str());
        if (renamed) return true;
    }
    return engine::WriteFileAtomic(backup, text, true);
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
        // The file this process wrote last, still as written, needs no decrypting to be trusted.
        SaveLoadResult check;
        if (old && IsLastWritten(path, *old)) {
            check.status = SaveLoadStatus::Loaded;
        } else if (old) {
            check = SecureJsonSerializer::DeserializeFromJson(*old, true);
        }
        if (old && check.status == SaveLoadStatus::Loaded) {
            if (!RefreshBackup(path, *old))
                Debug::LogWarning("save: the backup could not be refreshed; writing the save anyway");
        } else if (!SetAsideUnreadable(path, old ? check.error : "the file cannot be read")) {
            Debug::LogError("save: nothing written, so the unreadable file is not lost");
            return false;
        }
    }
    if (!engine::WriteFileAtomic(path, text, true)) return false;
    RememberWritten(path, text);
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
