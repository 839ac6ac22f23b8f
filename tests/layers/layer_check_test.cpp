#include "tests/layers/layer_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

TEST(LayerCheck, TheGameKeepsItsLayers) { EXPECT_THAT(layers::FindLayerBreaks(TW_SOURCE_DIR), IsEmpty()); }

// The fixture reaches up every way an include can: from the root, beside the file with "../",
// in angle brackets, from platform into the game; two of its libraries link a higher one; and it
// holds a library folder without a layer. Its downward and same-layer includes and links, and
// everything the tests include and link, pass.
TEST(LayerCheck, NamesEveryUpwardIncludeAndLinkByFileAndLine) {
    const auto breaks = layers::FindLayerBreaks(TW_FIXTURES_DIR "/layers");
    EXPECT_THAT(
        breaks,
        ElementsAre(StartsWith("editor: "),
                    StartsWith("platform/engine/CMakeLists.txt:2: fx_engine links fx_run from vehicle, above platform"),
                    StartsWith("platform/window/keys.cpp:2: \"vehicle/run_links.h\" reaches up"),
                    StartsWith("vehicle/hud/CMakeLists.txt:2: fx_hud links fx_track from track, above vehicle"),
                    StartsWith("vehicle/hud/dial.h:2: \"../../track/links.h\" reaches up"),
                    StartsWith("vehicle/hud/display.cpp:6: \"track/links.h\" reaches up"),
                    StartsWith("vehicle/hud/gauge.cpp:2: \"content/scene.h\" reaches up")));
    // The message says what the file's layer may include instead.
    ASSERT_EQ(breaks.size(), 7u);
    EXPECT_THAT(breaks[5], HasSubstr("from vehicle to track; vehicle sees only platform, core, services and vehicle"));
}

TEST(LayerCheck, AnUnreadableTreeIsABreakNotAPass) {
    EXPECT_THAT(layers::FindLayerBreaks(TW_FIXTURES_DIR "/layers/no_such_tree"),
                ElementsAre(HasSubstr("cannot be read")));
}

}  // namespace
