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
// in angle brackets, from platform into the game; and it holds a library folder without a layer.
// Its downward and same-layer includes, and everything the tests include, pass.
TEST(LayerCheck, NamesEveryUpwardIncludeByFileAndLine) {
    const auto breaks = layers::FindLayerBreaks(TW_FIXTURES_DIR "/layers");
    EXPECT_THAT(breaks, ElementsAre(StartsWith("editor: "),
                                    StartsWith("platform/window/keys.cpp:2: \"vehicle/run_links.h\" reaches up"),
                                    StartsWith("vehicle/hud/dial.h:2: \"../../track/links.h\" reaches up"),
                                    StartsWith("vehicle/hud/display.cpp:6: \"track/links.h\" reaches up"),
                                    StartsWith("vehicle/hud/gauge.cpp:2: \"content/scene.h\" reaches up")));
    // The message says what the file's layer may include instead.
    ASSERT_EQ(breaks.size(), 5u);
    EXPECT_THAT(breaks[3], HasSubstr("from vehicle to track; vehicle sees only platform, core, services and vehicle"));
}

TEST(LayerCheck, AnUnreadableTreeIsABreakNotAPass) {
    EXPECT_THAT(layers::FindLayerBreaks(TW_FIXTURES_DIR "/layers/no_such_tree"),
                ElementsAre(HasSubstr("cannot be read")));
}

}  // namespace
