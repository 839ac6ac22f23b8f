// The save's plain text: whatever it holds, reading never crashes, and a text that reads as a
// save is written back to a text that reads to the same save and is written the same again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/save/save_json.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    std::string error;
    const auto first = SaveFromJsonText(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!first) return 0;
    const std::string written = SaveToJsonText(*first);
    const auto second = SaveFromJsonText(written, error);
    if (!second) fuzz::Broken("a save written by the game reads back");
    if (SaveToJsonText(*second) != written) fuzz::Broken("a save read back is written the same");
    return 0;
}
