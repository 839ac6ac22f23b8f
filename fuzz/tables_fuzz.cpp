// The data tables the game cannot run without (cars, tracks, style), and the texts: any text
// gives a table or a refusal with its reason, never a crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/data/car_properties.h"
#include "core/data/track_props.h"
#include "core/style/style.h"
#include "fuzz/fuzz_support.h"
#include "platform/localization/localization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (fuzz::QuietLog(), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (!LoadCarsTable(text, &why) && why.empty()) fuzz::Broken("a refused car table says why");
    why.clear();
    if (!LoadTracksTable(text, &why) && why.empty()) fuzz::Broken("a refused track table says why");
    why.clear();
    if (!LoadStyle(text, &why) && why.empty()) fuzz::Broken("a refused style says why");
    localization::Localization texts;
    if (texts.LoadFromJson(text)) (void)texts.Get("UI RunOutOfFuel");
    return 0;
}
