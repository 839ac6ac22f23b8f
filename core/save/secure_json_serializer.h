#pragma once
// The save tree to stored text and back: JSON text (save_json.h), encrypted when asked
// (save_cipher.h), and read from files; SaveData is the one writer of the save file. A read
// tells apart "no file" (an ordinary first start) from "a file that cannot be read", whose reason
// it names.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/save/save_cipher.h"
#include "core/save/save_records.h"

// A save is a few kilobytes; anything past this is not one of ours and is refused unread.
inline constexpr size_t kMaxSaveFileBytes = 8u << 20;

enum class SaveLoadStatus { Loaded, Missing, Unreadable };

struct SaveLoadResult {
    SaveLoadStatus status = SaveLoadStatus::Missing;
    std::unique_ptr<DataContainer> data;  // set when Loaded
    std::string error;                    // why, when Unreadable
};

class SecureJsonSerializer {
public:
    // The JSON text, encrypted when `isEncrypted`. Empty when encryption failed (logged).
    static std::string SerializeToJson(const DataContainer& obj, bool isEncrypted,
                                       const Security::AesSettings& settings = SaveCipherSettings());
    static SaveLoadResult DeserializeFromJson(std::string_view json, bool isEncrypted,
                                              const Security::AesSettings& settings = SaveCipherSettings());
    static SaveLoadResult DeserializeFromFile(const std::filesystem::path& filePath, bool isEncrypted,
                                              const Security::AesSettings& settings = SaveCipherSettings());
};
