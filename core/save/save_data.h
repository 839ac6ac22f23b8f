#pragma once
// The data controller's entry points to the save file: always the whole DataContainer, always
// encrypted. Writing keeps the previous good save as "<name>.bak" beside the file, and never
// writes over a file it cannot read: such a file is moved aside ("<name>.bad-<n>") and kept.
// Loading falls back to the backup when the main file is missing or unreadable.

#include <filesystem>
#include <memory>
#include <string>

#include "core/save/secure_json_serializer.h"

class SaveData {
public:
    // The main file only, as it is.
    static SaveLoadResult Load(const std::filesystem::path& path);
    // The main file, else the backup. Unreadable files are set aside with a log line that says
    // why and where they went; Missing when neither gives a save. Leftover temporaries of
    // interrupted writes are removed.
    static SaveLoadResult LoadWithRecovery(const std::filesystem::path& path);
    // Encrypts and writes the container, handing back the stored text through `json`. False
    // (logged) when nothing was written; the files on disk are then as they were.
    static bool Save(const std::filesystem::path& path, const DataContainer& container, std::string& json);
    // Same as Save.
    static bool SaveContainer(const std::filesystem::path& path, const DataContainer& container, std::string& json) {
        return Save(path, container, json);
    }
    // The cloud copy's text to a container; null (with `error`) when it is empty or unreadable.
    static std::unique_ptr<DataContainer> StringToData(std::string_view data, std::string* error = nullptr);

    static std::filesystem::path BackupPath(const std::filesystem::path& path);
};
