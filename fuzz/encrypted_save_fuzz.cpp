// The encrypted save file as it lies in the data folder: loading with the backup beside it never
// crashes, never loses the backup, and a file it cannot read is kept aside byte for byte.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/save/save_data.h"
#include "core/save/save_json.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/file_io.h"

namespace {

const std::string& Backup() {
    static const std::string text = [] {
        DataContainer data;
        data.Coins = Security::SafeInt(777777);
        data.IsIntroFinished = true;
        return Security::AESEncryption::EncryptString(SaveToJsonText(data), SaveCipherSettings());
    }();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The text alone, as the cloud copy arrives.
    std::string why;
    (void)SaveData::StringToData(input, &why);

    // The file with the backup beside it, as a start finds them.
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::Folder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
    const fs::path path = folder / "game_data.json";
    if (!engine::WriteFileAtomic(path, input) || !engine::WriteFileAtomic(SaveData::BackupPath(path), Backup()))
        return 0;
    const SaveLoadResult loaded = SaveData::LoadWithRecovery(path);
    if (loaded.status != SaveLoadStatus::Loaded) fuzz::Broken("the backup stands in for any file");
    if (fs::exists(folder / "game_data.json.bad-1") &&
        engine::ReadFile(folder / "game_data.json.bad-1", 64u << 20).value_or("") != input) {
        fuzz::Broken("a file set aside keeps its bytes");
    }
    if (engine::ReadFile(SaveData::BackupPath(path)).value_or("") != Backup()) fuzz::Broken("the backup is kept");
    return 0;
}
