// Vector sprites: every icon the game names is defined and painted; a bad file is refused whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"
#include "platform/sprites/sprite_atlas.h"
#include "tests/support/temp_dir.h"

namespace {

// Reads one pixel of a sprite. The point is given as a fraction of its size: in a region 64 wide,
// 0.5 reads column 32. Both fractions have to stay below 1, or the pixel belongs to something else
// in the atlas.
engine::Color32 Centre(const sprites::SpriteAtlas& atlas, const sprites::SpriteRegion& r, glm::vec2 at = {0.5f, 0.5f}) {
    return atlas.Pixel(r.x + int(float(r.width) * at.x), r.y + int(float(r.height) * at.y));
}

// A pixel painted the plain way: every shape tested at every one of the 4 x 4 samples, "over" in
// order on premultiplied colour, averaged. The atlas skips work this does; the result is the same.
engine::Color32 PlainPixel(const sprites::SpriteDefinition& d, int px, int py) {
    // Sums over the 16 samples, with the colour already multiplied by its alpha.
    float r = 0, g = 0, b = 0, a = 0;
    for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
            // Samples sit in the middle of quarter-pixel cells, at 0.125, 0.375, 0.625 and 0.875.
            const glm::vec2 p{px + (sx + 0.5f) * 0.25f, py + (sy + 0.5f) * 0.25f};
            float sr = 0, sg = 0, sb = 0, sa = 0;
            for (const sprites::Shape& s : d.shapes) {
                if (!sprites::ShapeContains(s, p)) continue;
                const float ca = s.color.a / 255.0f;
                // The new shape adds its colour times its alpha and lets the rest of what lies
                // below through. An opaque shape (ca = 1) wipes out everything under it; one with
                // alpha 128 keeps about 0.498 of it.
                sr = s.color.r / 255.0f * ca + sr * (1 - ca);
                sg = s.color.g / 255.0f * ca + sg * (1 - ca);
                sb = s.color.b / 255.0f * ca + sb * (1 - ca);
                sa = ca + sa * (1 - ca);
            }
            r += sr;
            g += sg;
            b += sb;
            a += sa;
        }
    }
    // Samples that no shape covers added nothing, so they thin out the average: an opaque shape
    // over 8 of the 16 gives a = 0.5, stored as 128.
    r /= 16;
    g /= 16;
    b /= 16;
    a /= 16;
    // Rounds to the nearest byte; the clamp catches float sums that end up slightly past 1.
    const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // Dividing by a takes the alpha back out of the colour, so a half-covered edge pixel of a red
    // shape stays pure red at half alpha. An empty pixel has no colour to recover and would divide
    // by 0.
    return a > 0 ? engine::Color32(byte(r / a), byte(g / a), byte(b / a), byte(a)) : engine::Color32(0, 0, 0, byte(a));
}

// Every pixel of every sprite as the plain way paints it; the first few misses are named.
void ExpectPaintedPlainly(const sprites::SpriteAtlas& atlas, const std::vector<sprites::SpriteDefinition>& defs) {
    int misses = 0;
    for (const auto& d : defs) {
        const sprites::SpriteRegion* region = atlas.Find(d.name);
        // A fatal check in a helper leaves only the helper; the calling test runs on.
        ASSERT_NE(region, nullptr) << d.name;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                // Shapes use coordinates of their own sprite, so the region's corner is added only
                // for the atlas.
                const engine::Color32 want = PlainPixel(d, x, y), got = atlas.Pixel(region->x + x, region->y + y);
                if (want == got) continue;
                ADD_FAILURE() << d.name << " (" << x << ", " << y << ")";
                // The count runs across all the sprites, so one broken painting rule does not
                // flood the output.
                if (++misses == 5) return;
            }
        }
    }
}

// Gives each test an atlas painted from the game's own sprites.json. A failed ASSERT in SetUp
// keeps the test body from running on an atlas that was not built.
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
    // Names looked up in the atlas: renaming or dropping one of them in sprites.json fails here.
    const char* kNames[] = {"coin_bronze",   "coin_silver",   "coin_gold",         "coins",          "ui_garage_coin",
                            "hard_currency", "fuel",          "jerrycan",          "battery",        "nitro",
                            "key",           "blueprint",     "lootbox",           "lootbox_common", "lootbox_uncommon",
                            "lootbox_rare",  "lootbox_elite", "lootbox_legendary", "button",         "button_green",
                            "button_red",    "panel",         "pedal_gas",         "pedal_brake",    "pedals_off",
                            "white"};
    std::vector<const sprites::SpriteRegion*> regions;
    for (const char* name : kNames) {
        const sprites::SpriteRegion* r = atlas_.Find(name);
        ASSERT_NE(r, nullptr) << name;
        int painted = 0;
        for (int y = 0; y < r->height; ++y)
            for (int x = 0; x < r->width; ++x) painted += atlas_.Pixel(r->x + x, r->y + y).a > 0;
        // More than an eighth of the pixels must have some alpha: a 64 x 64 sprite needs over 512
        // of its 4096.
        EXPECT_GT(painted, r->width * r->height / 8) << name << " is nearly empty";
        EXPECT_LE(r->x + r->width, atlas_.width());
        EXPECT_LE(r->y + r->height, atlas_.height());
        // Each region is compared with those before it, so every pair is checked once.
        for (const auto* other : regions) {
            // Two rectangles are apart when, on either axis, one starts at or after the other's
            // end. Touching is allowed: x 10 with width 4 and a neighbour at x 14 are apart.
            const bool apart = r->x >= other->x + other->width || other->x >= r->x + r->width ||
                               r->y >= other->y + other->height || other->y >= r->y + r->height;
            EXPECT_TRUE(apart) << name << " overlaps " << other->name;
        }
        // These pointers go into atlas_, which is not rebuilt during the test.
        regions.push_back(r);
    }
    // The gold coin is gold, the silver one grey; the sliced button keeps its corners.
    const engine::Color32 gold = Centre(atlas_, *atlas_.Find("coin_gold"), {0.5f, 0.3f});
    EXPECT_GT(gold.r, 200);
    EXPECT_LT(gold.b, 100);
    const engine::Color32 silver = Centre(atlas_, *atlas_.Find("coin_silver"), {0.5f, 0.3f});
    // Grey means red and blue nearly equal; the margin of 30 leaves room for a slight tint.
    EXPECT_LT(std::abs(int(silver.r) - int(silver.b)), 30);
    EXPECT_EQ(atlas_.Find("button")->border, glm::vec4(16.0f));
    // First column, row 47: a pixel that the rounding of the corner leaves fully transparent.
    EXPECT_EQ(atlas_.Pixel(atlas_.Find("button")->x, atlas_.Find("button")->y + 47).a, 0) << "rounded corner";
    const sprites::SpriteRegion& w = *atlas_.Find("white");
    EXPECT_EQ(Centre(atlas_, w), engine::Color32(255, 255, 255, 255));
    EXPECT_LT(w.uvMin.x, w.uvMax.x);
}

TEST_F(GameSprites, EveryPixelIsWhatEveryShapeAtEverySampleGives) {
    // The fixture keeps only the painted atlas, so the file is parsed again to get the shape
    // definitions to compare with.
    auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
    ASSERT_TRUE(text);
    const auto defs = sprites::ParseSprites(*text, nullptr);
    ASSERT_TRUE(defs);
    ExpectPaintedPlainly(atlas_, *defs);
}

// Shapes that hide others whole or in part, half-covered pixels, translucent shapes over opaque
// ones, a shape reaching past the sprite's edge, a concave polygon: the painter's short cuts
// (shapes outside a pixel, shapes under an opaque cover) change nothing.
TEST(SpriteAtlas, CoveredAndMissedShapesChangeNothing) {
    // The three helpers build on one another: shape sets kind and colour, rect and round add the
    // fields of their own kinds.
    const auto shape = [](sprites::ShapeKind kind, engine::Color32 color) {
        sprites::Shape s;
        s.kind = kind;
        s.color = color;
        return s;
    };
    const auto rect = [&](glm::vec2 min, glm::vec2 max, float radius, engine::Color32 color) {
        sprites::Shape s = shape(sprites::ShapeKind::Rect, color);
        s.min = min;
        s.max = max;
        s.radius = radius;
        return s;
    };
    const auto round = [&](sprites::ShapeKind kind, glm::vec2 center, float radius, float width,
                           engine::Color32 color) {
        sprites::Shape s = shape(kind, color);
        s.center = center;
        s.radius = radius;
        s.width = width;
        return s;
    };
    sprites::Shape notch = shape(sprites::ShapeKind::Polygon, {10, 10, 10, 255});
    // The third point lies inside the triangle of the other three, which makes the polygon
    // concave: (12, 19) is within that triangle but outside the shape.
    notch.points = {{1.0f, 18.0f}, {14.0f, 23.5f}, {7.0f, 19.0f}, {15.0f, 14.2f}};
    // The corners lie on whole pixels, so pixels 2 to 8 on both axes are covered completely and
    // none partly.
    const sprites::Shape square = rect({2.0f, 2.0f}, {9.0f, 9.0f}, 0.0f, {200, 0, 0, 255});
    sprites::SpriteDefinition d;
    d.name = "layers";
    d.width = 28;
    d.height = 24;
    // The order matters, since each shape paints over those before it. This first one runs from
    // -3.3 to 30.25 across a sprite 28 wide, past both sides. Its top at 0.5 covers two of the
    // four sample rows of pixel row 0, and its bottom at 20.75 three of the four in row 20.
    d.shapes = {rect({-3.3f, 0.5f}, {30.25f, 20.75f}, 5.5f, {40, 60, 200, 255}),
                round(sprites::ShapeKind::Circle, {12.5f, 9.7f}, 7.3f, 0.0f, {250, 250, 10, 128}),
                round(sprites::ShapeKind::Circle, {20.0f, 12.0f}, 6.0f, 0.0f, {0, 200, 0, 255}),
                square,
                round(sprites::ShapeKind::Ring, {20.0f, 12.0f}, 4.5f, 1.2f, {255, 255, 255, 200}),
                notch,
                rect({0.0f, 0.0f}, {6.5f, 24.0f}, 2.0f, {90, 30, 160, 64})};
    sprites::SpriteDefinition alone;
    alone.name = "alone";
    alone.width = 9;
    alone.height = 7;
    // The square ends at y = 9 but the sprite is 7 high, so painting has to stop at the sprite's
    // own edge.
    alone.shapes = {square};
    sprites::SpriteAtlas atlas;
    // Build takes the definitions directly, so the JSON parser plays no part here.
    atlas.Build({d, alone});
    ExpectPaintedPlainly(atlas, {d, alone});
}

TEST(SpriteAtlas, EdgesAreSmoothAndShapesPaintInOrder) {
    sprites::SpriteDefinition d;
    d.name = "dot";
    d.width = d.height = 16;
    sprites::Shape disc;
    disc.kind = sprites::ShapeKind::Circle;
    disc.center = {8, 8};
    // The disc reaches from 2 to 14, leaving the sprite's corners empty.
    disc.radius = 6;
    disc.color = {255, 0, 0, 255};
    // Copied from the disc, so it keeps the same centre; only kind, size and colour change.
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
    // This pixel starts 2 px right of the centre, where the ring runs. The loose bounds allow for
    // a few samples that miss it.
    EXPECT_GT(at(10, 8).b, 200);                           // the ring, painted over the disc
    EXPECT_LT(at(10, 8).r, 60);
    EXPECT_EQ(at(0, 0).a, 0);
    // The pixel's corners lie between 5.66 and 7.07 px from the centre and the radius is 6, so
    // some samples fall inside and some outside.
    const uint8_t edge = at(12, 12).a;  // the disc's rim crosses this pixel
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

// One file that must be refused. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits; reason is a piece of the expected error text.
struct BadFile {
    const char* name;
    const char* json;
    const char* reason;
};

class RefusedSpriteFile : public testing::TestWithParam<BadFile> {};

// Puts the same text through both ways in: ParseSprites returns nothing and gives the reason,
// while BuildFromJson logs one error and leaves an atlas that still has the white sprite.
TEST_P(RefusedSpriteFile, LeavesOnlyTheWhiteSprite) {
    std::string error;
    EXPECT_FALSE(sprites::ParseSprites(GetParam().json, &error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    sprites::SpriteAtlas atlas;
    engine::LogCapture log;
    EXPECT_FALSE(atlas.BuildFromJson(GetParam().json));
    // Exactly one, so a refusal is neither silent nor reported twice.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1);
    EXPECT_EQ(atlas.regions().size(), 1u);
    EXPECT_NE(atlas.Find("white"), nullptr);
}

// Wraps sprite bodies in a valid version 1 file, so that a case gets past the outer checks and
// fails on its own fault. It works by joining adjacent string literals, so the body has to be a
// literal too.
#define SPRITE(body) "{\"version\":1,\"sprites\":[" body "]}"
// Each case expects the reason that belongs to its own fault, which shows that the right check
// refused it. BorderTooWide, for example, has borders of 5 + 5 = 10 in a sprite 8 wide.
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

// The atlas cache: a start after the first loads what the first painted; a changed sprite file
// or a damaged cache is painted again, said in the log, and the cache written anew.
class AtlasCache : public testing::Test {
protected:
    // Keeps the sheet's text for the cached builds and paints a reference atlas from it without
    // any cache.
    void SetUp() override {
        auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/sprites.json");
        ASSERT_TRUE(text);
        sheet_ = *text;
        ASSERT_TRUE(painted_.BuildFromJson(sheet_));
    }
    // Each test gets a fresh fixture and so a fresh directory: no cache exists until the test
    // writes one.
    std::filesystem::path cache() const { return dir_ / "atlas.cache"; }
    // The return value tells whether the atlas was painted, loaded from the cache or refused.
    sprites::AtlasSource BuildCached(sprites::SpriteAtlas& atlas) { return atlas.BuildFromJsonCached(sheet_, cache()); }

    testing_support::TempDir dir_;
    std::string sheet_;
    sprites::SpriteAtlas painted_;
};

void ExpectSameAtlas(const sprites::SpriteAtlas& got, const sprites::SpriteAtlas& want) {
    EXPECT_EQ(got.width(), want.width());
    EXPECT_EQ(got.height(), want.height());
    // Compared inside EXPECT_TRUE so that a mismatch does not print the pixel buffers.
    EXPECT_TRUE(got.pixels() == want.pixels());
    // With equal counts, finding every wanted name below also rules out extra regions. Regions are
    // matched by name, so their order may differ.
    ASSERT_EQ(got.regions().size(), want.regions().size());
    for (const sprites::SpriteRegion& w : want.regions()) {
        const sprites::SpriteRegion* g = got.Find(w.name);
        ASSERT_NE(g, nullptr) << w.name;
        EXPECT_EQ(std::tie(g->x, g->y, g->width, g->height), std::tie(w.x, w.y, w.width, w.height)) << w.name;
        EXPECT_EQ(g->border, w.border) << w.name;
        EXPECT_EQ(g->uvMin, w.uvMin) << w.name;
        EXPECT_EQ(g->uvMax, w.uvMax) << w.name;
    }
    // The white sprite must be reachable through its own accessor too, also in an atlas that came
    // from the cache.
    EXPECT_EQ(got.white().name, sprites::kWhiteSprite);
}

TEST_F(AtlasCache, TheNextStartLoadsWhatTheFirstPainted) {
    // Two atlases stand for two starts of the game that share one cache file.
    sprites::SpriteAtlas first, second;
    EXPECT_EQ(BuildCached(first), sprites::AtlasSource::Painted);
    ASSERT_TRUE(std::filesystem::exists(cache()));
    // Capturing starts only now, so the log holds nothing but the second start, which has to be
    // silent.
    engine::LogCapture log;
    EXPECT_EQ(BuildCached(second), sprites::AtlasSource::Cache);
    EXPECT_TRUE(log.Lines().empty());
    ExpectSameAtlas(second, painted_);
    EXPECT_GT(second.version(), 0u);  // the renderer uploads it
}

TEST_F(AtlasCache, AChangedSpriteFileIsPaintedAgain) {
    sprites::SpriteAtlas old;
    ASSERT_EQ(BuildCached(old), sprites::AtlasSource::Painted);
    // A valid sheet with a single sprite, so its atlas differs plainly from the one in the cache.
    const std::string changed = R"({"version":1,"sprites":[{"name":"dot","size":[8,8],)"
                                R"("shapes":[{"kind":"circle","center":[4,4],"radius":3,"color":"#ff0000"}]}]})";
    sprites::SpriteAtlas fresh, expected, again;
    ASSERT_TRUE(expected.BuildFromJson(changed));
    engine::LogCapture log;
    // Same cache path but other text: the cache is intact, yet it belongs to the old sheet and
    // must not be used.
    EXPECT_EQ(fresh.BuildFromJsonCached(changed, cache()), sprites::AtlasSource::Painted);
    EXPECT_EQ(log.Count("stale: the sprite file changed"), 1);
    ExpectSameAtlas(fresh, expected);
    // The repaint replaced the stale cache, so the changed sheet now loads from it.
    EXPECT_EQ(again.BuildFromJsonCached(changed, cache()), sprites::AtlasSource::Cache);
    ExpectSameAtlas(again, expected);
}

TEST_F(AtlasCache, ARefusedSpriteFileWritesNoCache) {
    sprites::SpriteAtlas atlas;
    engine::LogCapture log;
    EXPECT_EQ(atlas.BuildFromJsonCached("{\"version\":2}", cache()), sprites::AtlasSource::Refused);
    // Nothing is written for a refused sheet, so a later start cannot load its bare atlas as if it
    // were good.
    EXPECT_FALSE(std::filesystem::exists(cache()));
    EXPECT_EQ(atlas.regions().size(), 1u);
}

// One way to spoil a cache file and the warning it must cause. The damage is a plain function
// pointer, which lambdas without captures convert to.
struct CacheDamage {
    const char* name;
    void (*damage)(std::string& bytes);
    const char* reason;
};

// AtlasCache is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class DamagedAtlasCache : public AtlasCache, public testing::WithParamInterface<CacheDamage> {};

TEST_P(DamagedAtlasCache, IsIgnoredWithAWarningAndPaintedOver) {
    sprites::SpriteAtlas first;
    ASSERT_EQ(BuildCached(first), sprites::AtlasSource::Painted);
    std::string bytes = *engine::ReadFile(cache());
    // Changes the bytes in place; they are then written back over the good cache.
    GetParam().damage(bytes);
    ASSERT_TRUE(engine::WriteFileAtomic(cache(), bytes));

    sprites::SpriteAtlas atlas, next;
    engine::LogCapture log;
    EXPECT_EQ(BuildCached(atlas), sprites::AtlasSource::Painted);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, GetParam().reason), 1);
    // The damage costs a repaint but must not show in the result.
    ExpectSameAtlas(atlas, painted_);
    EXPECT_EQ(BuildCached(next), sprites::AtlasSource::Cache);  // written anew
}

// The flipped bit leaves the file's length as it was, so the length cannot give it away and the
// checksum has to. The 4096 x bytes are long enough to pass the length check and are caught by the
// checksum as well; only the empty file counts as too short.
INSTANTIATE_TEST_SUITE_P(
    Sprites, DamagedAtlasCache,
    testing::Values(CacheDamage{"Empty", [](std::string& b) { b.clear(); }, "too short"},
                    CacheDamage{"CutShort", [](std::string& b) { b.resize(b.size() / 2); }, "checksum is wrong"},
                    CacheDamage{"OnePixelChanged", [](std::string& b) { b[b.size() - 100] ^= 0x10; },
                                "checksum is wrong"},
                    CacheDamage{"SomethingElse", [](std::string& b) { b.assign(4096, 'x'); }, "checksum is wrong"}),
    [](const testing::TestParamInfo<CacheDamage>& info) { return std::string(info.param.name); });

}  // namespace
