/*
 * Turns a container into save text, encrypted on request, and turns text or a file back into a
 * container. The file path checks the file first, then passes its text to the same decrypt and
 * parse steps. Load failures come back as a status with an error text, and data is set only when
 * the parse succeeds.
 */
#include "core/save/secure_json_serializer.h"

#include <system_error>

#include "core/save/save_json.h"
#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace fs = std::filesystem;

std::string SecureJsonSerializer::SerializeToJson(const DataContainer& obj, bool isEncrypted,
                                                  const Security::AesSettings& settings) {
    std::string json = SaveToJsonText(obj);
    if (!isEncrypted) return json;
    return Security::AESEncryption::EncryptString(json, settings);
}

SaveLoadResult SecureJsonSerializer::DeserializeFromJson(std::string_view json, bool isEncrypted,
                                                         const Security::AesSettings& settings) {
    SaveLoadResult result;
    // Set before any check, so every early return reports Unreadable; only the last step changes
    // it to Loaded.
    result.status = SaveLoadStatus::Unreadable;
    if (json.empty()) {
        result.error = "the text is empty";
        return result;
    }
    std::string plain;
    if (isEncrypted) {
        std::string why;
        auto decrypted = Security::AESEncryption::DecryptString(json, settings, &why);
        if (!decrypted) {
            result.error = why;
            return result;
        }
        plain = std::move(*decrypted);
    } else {
        plain = std::string(json);
    }
    std::string why;
    result.data = SaveFromJsonText(plain, why);
    if (!result.data) {
        // Garbage after decryption is what a wrong key or a damaged file gives.
        result.error = isEncrypted && why == "the text is not JSON"
                           ? "the text does not decrypt to a save (wrong key, or damaged)"
                           : why;
        return result;
    }
    result.status = SaveLoadStatus::Loaded;
    return result;
}

SaveLoadResult SecureJsonSerializer::DeserializeFromFile(const fs::path& filePath, bool isEncrypted,
                                                         const Security::AesSettings& settings) {
    SaveLoadResult result;
    std::error_code ec;
    // symlink_status does not follow links, so a link, even one to a valid save, is refused below
    // as not a regular file.
    const auto status = fs::symlink_status(filePath, ec);
    if (!fs::exists(status)) return result;  // Missing
    result.status = SaveLoadStatus::Unreadable;
    if (!fs::is_regular_file(status)) {
        result.error = "not a regular file";
        return result;
    }
    const auto size = fs::file_size(filePath, ec);
    // A failed size query does not end the load here; the same limit is also passed to the read.
    if (!ec && size > kMaxSaveFileBytes) {
        result.error = std::to_string(size) + " bytes, more than a save can be";
        return result;
    }
    auto text = engine::ReadFile(filePath, kMaxSaveFileBytes);
    if (!text) {
        result.error = "the file cannot be read";
        return result;
    }
    return DeserializeFromJson(*text, isEncrypted, settings);
}
