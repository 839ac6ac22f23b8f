// Vector sprites: every icon the game names is defined and painted; a bad file is refused whole.

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/sprites/sprite_atlas.h"

namespace {

engine::Color32 Centre(const sprites::SpriteAtlas& atlas, const sprites::SpriteRegion& r, glm::vec2 at = {0.5f, 0.5f}) {
    return atlas.Pixel(r.x + int(float(r.width) * at.x), r.y + int(float(r.height) * at.y));
}

class GameSprites : public testing::Test {
protected:
    void SetUp() override {
        auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
        ASSERT_TRUE(text);
        ASSERT_TRUE(atlas_.BuildFromJson(*text));
    }
    sprites::SpriteAtlas atlas_;
};

TEST_F(GameSprites, EveryNamedIconIsPaintedWithoutOverlap) {
    const char* kNames[] = {"coin_bronze",       "coin_silver",     "coin_gold",      "coins",
                            "ui_garage_coin",    "hard_currency",   "fuel",           "jerrycan",
                            "battery",           "nitro",           "key",            "blueprint",
                            "lootbox",           "lootbox_common",  "lootbox_uncommon", "lootbox_rare",
                            "lootbox_elite",     "lootbox_legendary", "button",       "button_green",
                            "button_red",        "panel",           "pedal_gas",      "pedal_brake",
                            "pedals_off",        "white"};
    std::vector<const sprites::SpriteRegion*> regions;
    for (const char* name : kNames) {
        const sprites::SpriteRegion* r = atlas_.Find(name);
        ASSERT_NE(r, nullptr) << name;
        int painted = 0;
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x) painted += atlas_.Pixel(r->x + x, r->y + y).a > 0;
        EXPECT_GT(painted, r->width * r->height / 8) << name << " is nearly empty";
        EXPECT_LE(r->x + r->width, atlas_.width());
        EXPECT_LE(r->y + r->height, atlas_.height());
        for (const auto* other : regions) {
            const bool apart = r->x >= other->x + other->width || other->x >= r->x + r->width ||
                               r->y >= other->y + other->height || other->y >= r->y + r->height;
            EXPECT_TRUE(apart) << name << " overlaps " << other->name;
        }
        regions.push_back(r);
    }
    // The gold coin is gold, the silver one grey; the sliced button keeps its corners.
    const engine::Color32 gold = Centre(atlas_, *atlas_.Find("coin_gold"), {0.5f, 0.3f});
    EXPECT_GT(gold.r, 200);
    EXPECT_LT(gold.b, 100);
    const engine::Color32 silver = Centre(atlas_, *atlas_.Find("coin_silver"), {0.5f, 0.3f});
    EXPECT_LT(std::abs(int(silver.r) - int(silver.b)), 30);
    EXPECT_EQ(atlas_.Find("button")->border, glm::vec4(16.0f));
    EXPECT_EQ(atlas_.Pixel(atlas_.Find("button")->x, atlas_.Find("button")->y + 47).a, 0) << "rounded corner";
    const sprites::SpriteRegion& w = *atlas_.Find("white");
    EXPECT_EQ(Centre(atlas_, w), engine::Color32(255, 255, 255, 255));
    EXPECT_LT(w.uvMin.x, w.uvMax.x);
}

TEST(SpriteAtlas, EdgesAreSmoothAndShapesPaintInOrder) {
    sprites::SpriteDefinition d;
    d.name = "dot";
    d.width = d.height = 16;
    sprites::Shape disc;
    disc.kind = sprites::ShapeKind::Circle;
    disc.center = {8, 8};
    disc.radius = 6;
    disc.color = {255, 0, 0, 255};
    sprites::Shape hole = disc;
    hole.kind = sprites::ShapeKind::Ring;
    hole.radius = 3;
    hole.width = 1;
    hole.color = {0, 0, 255, 255};
    d.shapes = {disc, hole};
    sprites::SpriteAtlas atlas;
    atlas.Build({d});
    const sprites::SpriteRegion& r = *atlas.Find("dot");
    auto at = [&](int x, int y) { return atlas.Pixel(r.x + x, r.y + y); };
    EXPECT_EQ(at(8, 8), engine::Color32(255, 0, 0, 255));  // the ring's hole shows the disc
    EXPECT_GT(at(10, 8).b, 200);  // the ring, painted over the disc
    EXPECT_LT(at(10, 8).r, 60);
    EXPECT_EQ(at(0, 0).a, 0);
    const uint8_t edge = at(12, 12).a;  // the disc's rim crosses this pixel
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

struct BadFile {
    const char* name;
    const char* json;
    const char* reason;
};

class RefusedSpriteFile : public testing::TestWithParam<BadFile> {};

TEST_P(RefusedSpriteFile, LeavesOnlyTheWhiteSprite) {
    std::string error;
    EXPECT_FALSE(sprites::ParseSprites(GetParam().json, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    sprites::SpriteAtlas atlas;
    engine::LogCapture log;
    EXPECT_FALSE(atlas.BuildFromJson(GetParam().json));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(atlas.regions().size(), 1u);
    EXPECT_NE(atlas.Find("white"), nullptr);
}

#define SPRITE(body) "{\"version\":1,\"sprites\":[" body "]}"
INSTANTIATE_TEST_SUITE_P(
    Sprites, RefusedSpriteFile,
    testing::Values(
        BadFile{"NotJson", "{\"version\":1,", "not a JSON object"},
        BadFile{"OtherVersion", "{\"version\":2,\"sprites\":[]}", "version"},
        BadFile{"BadColour",
                SPRITE("{\"name\":\"a\",\"size\":[4,4],\"shapes\":[{\"kind\":\"circle\",\"center\":[2,2],"
                       "\"radius\":1,\"color\":\"red\"}]}"),
                "colour"},
        BadFile{"Twice",
                SPRITE("{\"name\":\"a\",\"size\":[4,4],\"shapes\":[{\"kind\":\"circle\",\"center\":[2,2],"
                       "\"radius\":1,\"color\":\"#ff0000\"}]},"
                       "{\"name\":\"a\",\"size\":[4,4],\"shapes\":[{\"kind\":\"circle\",\"center\":[2,2],"
                       "\"radius\":1,\"color\":\"#ff0000\"}]}"),
                "defined twice"},
        BadFile{"HugeSize",
                SPRITE("{\"name\":\"a\",\"size\":[100000,4],\"shapes\":[{\"kind\":\"circle\",\"center\":[2,2],"
                       "\"radius\":1,\"color\":\"#ff0000\"}]}"),
                "size out of range"},
        BadFile{"BorderTooWide",
                SPRITE("{\"name\":\"a\",\"size\":[8,8],\"border\":[5,0,5,0],\"shapes\":[{\"kind\":\"rect\","
                       "\"min\":[0,0],\"max\":[8,8],\"color\":\"#ffffff\"}]}"),
                "border wider"},
        BadFile{"TwoPointPolygon",
                SPRITE("{\"name\":\"a\",\"size\":[8,8],\"shapes\":[{\"kind\":\"polygon\",\"points\":[[0,0],[1,1]],"
                       "\"color\":\"#ffffff\"}]}"),
                "fewer than 3"},
        BadFile{"NaNRadius",
                SPRITE("{\"name\":\"a\",\"size\":[8,8],\"shapes\":[{\"kind\":\"circle\",\"center\":[2,2],"
                       "\"radius\":-1,\"color\":\"#ffffff\"}]}"),
                "0 or more"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });
#undef SPRITE

}  // namespace
