// The preference file: any bytes give a store that answers, saves, and reads back what it saved.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "platform/engine/file_io.h"
#include "platform/engine/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    namespace fs = std::filesystem;
    const fs::path folder = fuzz::Folder();
    std::error_code ec;
    // Emptying the folder first makes each run depend on its own input alone, not on files an
    // earlier input left behind.
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
    const fs::path file = folder / "prefs.json";
    // A failed write tells nothing about the store, so the input is dropped instead of being
    // reported as broken.
    if (!engine::WriteFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;

    engine::Prefs prefs(file);
    (void)prefs.GetInt("settingMAXFPS", 1);
    (void)prefs.GetFloat("volume", 0.5f);
    (void)prefs.GetString("lastTrack");
    // Setting a known value gives the second store something definite to find, whatever the input
    // bytes held.
    prefs.SetInt("fuzz", 7);
    if (!prefs.Save()) return 0;
    const engine::Prefs again(file);
    if (again.GetInt("fuzz") != 7 || again.IsDirty()) fuzz::Broken("a saved store reads back clean");
    return 0;
}
