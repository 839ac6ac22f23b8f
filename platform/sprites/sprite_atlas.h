#pragma once
// Vector sprites: every icon and button of the interface is a short list of filled shapes in
// "assets/sprites.json", drawn into one RGBA atlas when the game starts, so the game ships no
// picture files. Shapes are painted in order, later ones over earlier ones, with smooth edges
// (each pixel averages a 4 x 4 grid of samples).
//
// The file, version 1 (coordinates in the sprite's own pixels, origin at the lower-left corner):
//   "version": 1
//   "sprites": list of
//       "name": "coin_gold", "size": [64, 64]
//       "border": [l, b, r, t]   pixels kept unstretched when the sprite is drawn sliced (9-slice)
//       "shapes": list of
//           { "kind": "rect",    "min": [x, y], "max": [x, y], "radius": r (rounded corners) }
//           { "kind": "circle",  "center": [x, y], "radius": r }
//           { "kind": "ring",    "center": [x, y], "radius": r, "width": w }
//           { "kind": "polygon", "points": [[x, y], ...] }   (three or more, even-odd fill)
//         each with "color": "#rrggbb" or "#rrggbbaa".
// A file with any bad entry is refused whole with one log line; the atlas then holds only the
// built-in plain white sprite, so flat-coloured interface parts still draw.
//
// Painting is the slow part of a start, so the game keeps the painted atlas in a cache file and
// paints again only when the sprite file changed (the cache carries the file's SHA-256) or the
// cache does not check out.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/engine/color.h"

namespace sprites {

// The sprite every atlas holds: one opaque white block, what flat colours are drawn with.
inline constexpr std::string_view kWhiteSprite = "white";

enum class ShapeKind { Rect, Circle, Ring, Polygon };

struct Shape {
    ShapeKind kind = ShapeKind::Rect;
    engine::Color32 color{255, 255, 255, 255};
    glm::vec2 min{0.0f};  // rect
    glm::vec2 max{0.0f};
    glm::vec2 center{0.0f};         // circle, ring
    float radius = 0.0f;            // circle, ring, rounded rect corners
    float width = 0.0f;             // ring
    std::vector<glm::vec2> points;  // polygon
};

struct SpriteDefinition {
    std::string name;
    int width = 0;
    int height = 0;
    glm::vec4 border{0.0f};  // left, bottom, right, top, pixels
    std::vector<Shape> shapes;
};

// Reads and checks the whole file. On a fault returns nullopt with a one-line reason in `error`.
std::optional<std::vector<SpriteDefinition>> ParseSprites(std::string_view jsonText, std::string* error);

// Whether the point (in sprite pixels) lies inside the shape.
bool ShapeContains(const Shape& shape, glm::vec2 p);

// Where a sprite sits in the atlas: pixel rectangle and texture coordinates (v up, row 0 of the
// pixels is the bottom row).
struct SpriteRegion {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    glm::vec4 border{0.0f};
    glm::vec2 uvMin{0.0f};
    glm::vec2 uvMax{0.0f};
};

// Where a built atlas came from.
enum class AtlasSource { Painted, Cache, Refused };

class SpriteAtlas {
public:
    // The largest atlas side; sprites that do not fit are left out with a warning.
    static constexpr int kMaxSize = 4096;

    // Paints every definition; the white sprite is always added first.
    void Build(const std::vector<SpriteDefinition>& definitions);
    // Parses the file and builds; a refused file leaves only the white sprite. False on refusal.
    bool BuildFromJson(std::string_view jsonText);
    // BuildFromJson through the cache file at `cachePath`: a cache made from this very sprite
    // file is loaded instead of painting. A missing one is painted and written; a stale or
    // corrupt one is ignored with a log line, painted and written anew. A refused file writes no
    // cache. Writing is atomic; a failed write only costs the next start a repaint.
    AtlasSource BuildFromJsonCached(std::string_view jsonText, const std::filesystem::path& cachePath);

    const SpriteRegion* Find(std::string_view name) const;
    const SpriteRegion& white() const { return regions_.front(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // width × height RGBA8 pixels, not premultiplied, bottom row first.
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    engine::Color32 Pixel(int x, int y) const;
    const std::vector<SpriteRegion>& regions() const { return regions_; }
    // Bumped on every build, so a renderer knows to upload again.
    uint64_t version() const { return version_; }

private:
    using Digest = std::array<uint8_t, 32>;
    // The cache file's bytes for this atlas, painted from the sprite file with `sheet`'s digest.
    std::string CacheBytes(const Digest& sheet) const;
    // Takes the atlas from cache bytes. On refusal answers why ("stale: ..." or "corrupt: ...")
    // and leaves the atlas as it was.
    std::optional<std::string> LoadCache(std::string_view bytes, const Digest& sheet);
    static Digest Sha256(std::string_view bytes);

    void PaintAll(const std::vector<std::pair<const SpriteDefinition*, SpriteRegion>>& placed);
    void Paint(const SpriteDefinition& definition, const SpriteRegion& region);

    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    std::vector<SpriteRegion> regions_;
    // Looked up by a view of the name, so drawing a sprite each frame builds no string.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> byName_;
    uint64_t version_ = 0;
};

}  // namespace sprites
