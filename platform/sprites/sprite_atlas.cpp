/*
 * Turns sprite JSON into one painted RGBA atlas and answers lookups in it. ParseSprites checks the
 * text through Reader and yields definitions; Build packs them onto shelves, fixes the atlas size,
 * clears the pixels and calls PaintAll, whose threads run Paint for one sprite at a time. Paint
 * asks PaintPixel for the colour of each pixel some shape may reach. The size and the cleared
 * buffer must stand before painting, because the threads write straight into pixels_. Texture
 * coordinates and the name index are filled in last.
 */
#include "platform/sprites/sprite_atlas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <span>
#include <thread>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace sprites {
namespace {

using nlohmann::json;

constexpr int kMaxSpriteSide = 1024;
constexpr int kPadding = 2;           // pixels between sprites, so filtering never bleeds a neighbour in
// With 4 per axis a pixel has 16 samples, so an opaque shape's coverage moves in steps of 1/16. A
// change here alters the painted picture, so kCacheFormat in the cache code must rise with it.
constexpr int kSamples = 4;           // per axis, per pixel
constexpr unsigned kMaxPainters = 8;  // threads painting sprites at once

// Keeps the first fault met while reading. Each reading method answers false on a fault and its
// caller stops at once, so a definition that failed may be half filled and must be dropped.
struct Reader {
    std::string error;

    bool Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    bool Vec2(const json& object, const char* key, glm::vec2& out, const std::string& where) {
        auto it = object.find(key);
        if (it == object.end()) return Fail(where + ": no \"" + key + "\"");
        return Point(*it, out, where + " \"" + key + "\"");
    }
    bool Point(const json& value, glm::vec2& out, const std::string& where) {
        if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
            return Fail(where + ": not a pair of numbers");
        out = {value[0].get<float>(), value[1].get<float>()};
        if (!std::isfinite(out.x) || !std::isfinite(out.y)) return Fail(where + ": not finite");
        return true;
    }
    bool Number(const json& object, const char* key, float& out, const std::string& where, bool required) {
        auto it = object.find(key);
        if (it == object.end()) return required ? Fail(where + ": no \"" + key + "\"") : true;
        if (!it->is_number()) return Fail(where + ": \"" + key + "\" is not a number");
        out = it->get<float>();
        if (!std::isfinite(out) || out < 0.0f) return Fail(where + ": \"" + key + "\" must be 0 or more");
        return true;
    }

    bool ReadShape(const json& j, Shape& shape, const std::string& where) {
        if (!j.is_object()) return Fail(where + ": not an object");
        const std::string kind = j.value("kind", "");
        const std::string color = j.value("color", "");
        const auto c = engine::Color32FromHex(color);
        if (!c) return Fail(where + ": colour \"" + color + "\" is not #rrggbb or #rrggbbaa");
        shape.color = *c;
        if (kind == "rect") {
            shape.kind = ShapeKind::Rect;
            if (!Vec2(j, "min", shape.min, where) || !Vec2(j, "max", shape.max, where)) return false;
            if (shape.max.x <= shape.min.x || shape.max.y <= shape.min.y) return Fail(where + ": empty rect");
            return Number(j, "radius", shape.radius, where, false);
        }
        if (kind == "circle" || kind == "ring") {
            shape.kind = kind == "circle" ? ShapeKind::Circle : ShapeKind::Ring;
            if (!Vec2(j, "center", shape.center, where) || !Number(j, "radius", shape.radius, where, true))
                return false;
            if (shape.kind == ShapeKind::Ring && !Number(j, "width", shape.width, where, true)) return false;
            return true;
        }
        if (kind == "polygon") {
            shape.kind = ShapeKind::Polygon;
            auto it = j.find("points");
            if (it == j.end() || !it->is_array() || it->size() < 3) return Fail(where + ": fewer than 3 points");
            for (const json& p : *it) {
                glm::vec2 point;
                if (!Point(p, point, where + " point")) return false;
                shape.points.push_back(point);
            }
            return true;
        }
        return Fail(where + ": unknown kind \"" + kind + "\"");
    }

    bool ReadSprite(const json& j, SpriteDefinition& s, const std::string& where) {
        if (!j.is_object()) return Fail(where + ": not an object");
        auto name = j.find("name");
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) return Fail(where + ": no name");
        s.name = name->get<std::string>();
        const std::string at = "sprite \"" + s.name + "\"";
        auto size = j.find("size");
        if (size == j.end() || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
            !(*size)[1].is_number_integer())
            return Fail(at + ": \"size\" is not two whole numbers");
        s.width = (*size)[0].get<int>();
        s.height = (*size)[1].get<int>();
        if (s.width < 1 || s.height < 1 || s.width > kMaxSpriteSide || s.height > kMaxSpriteSide)
            return Fail(at + ": size out of range 1.." + std::to_string(kMaxSpriteSide));
        if (auto b = j.find("border"); b != j.end()) {
            if (!b->is_array() || b->size() != 4) return Fail(at + ": \"border\" is not four numbers");
            for (int i = 0; i < 4; ++i) {
                if (!(*b)[size_t(i)].is_number()) return Fail(at + ": \"border\" is not four numbers");
                s.border[i] = (*b)[size_t(i)].get<float>();
                if (!(s.border[i] >= 0.0f)) return Fail(at + ": negative border");
            }
            // Left plus right may equal the width, leaving no middle to stretch, but not pass it:
            // on a 64 wide sprite 32 + 32 is accepted and 40 + 30 refused.
            if (s.border.x + s.border.z > float(s.width) || s.border.y + s.border.w > float(s.height))
                return Fail(at + ": border wider than the sprite");
        }
        auto shapes = j.find("shapes");
        if (shapes == j.end() || !shapes->is_array() || shapes->empty()) return Fail(at + ": no shapes");
        for (size_t i = 0; i < shapes->size(); ++i) {
            Shape shape;
            if (!ReadShape((*shapes)[i], shape, at + " shape " + std::to_string(i))) return false;
            s.shapes.push_back(std::move(shape));
        }
        return true;
    }
};

// Even-odd test: follows a ray from p towards +x and flips the answer at each edge it crosses. In
// the square (0,0) (4,0) (4,4) (0,4) the point (1,1) crosses only the edge at x = 4, so one flip
// leaves it inside.
bool InsidePolygon(const std::vector<glm::vec2>& pts, glm::vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const glm::vec2 a = pts[i];
        const glm::vec2 b = pts[j];
        // One end must lie strictly above p and the other not, so an outline passing through a
        // vertex at p's height is crossed once there. This also skips horizontal edges, where b.y
        // - a.y would be a division by zero, so it has to stay the first test.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

// A shape as the painter uses it: its bounds, widened a little past rounding, and its colour
// premultiplied once. A pixel tests only the shapes whose bounds reach it.
struct PaintedShape {
    const Shape* shape = nullptr;
    glm::vec2 lo{0.0f}, hi{0.0f};
    float r = 0, g = 0, b = 0, a = 0;

    static PaintedShape Of(const Shape& s) {
        constexpr float kSlack = 0.01f;
        glm::vec2 lo = s.min, hi = s.max;
        if (s.kind == ShapeKind::Circle || s.kind == ShapeKind::Ring) {
            lo = s.center - std::abs(s.radius);
            hi = s.center + std::abs(s.radius);
        } else if (s.kind == ShapeKind::Polygon && !s.points.empty()) {
            lo = hi = s.points.front();
            for (glm::vec2 q : s.points) {
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
        }
        const float ca = s.color.a / 255.0f;
        return {&s, lo - kSlack, hi + kSlack, s.color.r / 255.0f * ca, s.color.g / 255.0f * ca, s.color.b / 255.0f * ca,
                ca};
    }

    // Whether an opaque shape holds every sample of the pixel at (px, py), and so hides what lies
    // under it there. Sure answers only: false just leaves it to the samples.
    bool Hides(int px, int py) const {
        if (a < 1.0f) return false;
        const glm::vec2 p0{float(px), float(py)}, p1{float(px + 1), float(py + 1)};
        if (shape->kind == ShapeKind::Rect) {
            // Inside the corners' inner rect every sample is in.
            const float cr = std::max(0.0f, std::min({shape->radius, (shape->max.x - shape->min.x) * 0.5f,
                                                      (shape->max.y - shape->min.y) * 0.5f}));
            // For a rect from 0 to 32 with radius 8, pixels 8 to 23 on both axes pass. Pixel (0,
            // 16) on a straight side is covered as well but answers false, which costs time, not
            // correctness.
            return p0.x >= shape->min.x + cr && p0.y >= shape->min.y + cr && p1.x <= shape->max.x - cr &&
                   p1.y <= shape->max.y - cr;
        }
        if (shape->kind == ShapeKind::Circle) {
            // The farthest corner well inside the circle.
            const double dx =
                std::max(std::abs(double(p0.x) - shape->center.x), std::abs(double(p1.x) - shape->center.x));
            const double dy =
                std::max(std::abs(double(p0.y) - shape->center.y), std::abs(double(p1.y) - shape->center.y));
            const double radius = shape->radius;
            // With centre (8, 8) and radius 5, pixel (10, 10) has its far corner 3 away on each
            // axis, and 18 is within 25, so it passes; pixel (11, 11) gives 32 and does not. The
            // small margin keeps rounding from claiming a pixel whose samples ShapeContains,
            // working in floats, might reject.
            return dx * dx + dy * dy <= radius * radius * (1.0 - 1e-4);
        }
        return false;
    }
};

// One pixel from the shapes that reach it, in paint order: each of the 4 x 4 samples lays the
// shapes holding it "over" each other on premultiplied colour, and the pixel averages them, so
// edges come out smooth. Shapes under an opaque one that holds the whole pixel cannot show and
// are not tested.
engine::Color32 PaintPixel(std::vector<const PaintedShape*>& here, int px, int py) {
    // top ends one past the uppermost shape that hides the pixel, or at 0 if none does. For A, B,
    // C, D with C hiding, top is 3 and the erase drops A and B. This shrinks the caller's list,
    // which Paint refills for each pixel.
    size_t top = here.size();
    while (top > 0 && !here[top - 1]->Hides(px, py)) --top;
    if (top > 0) here.erase(here.begin(), here.begin() + std::ptrdiff_t(top - 1));
    const bool covered = top > 0 && here.size() == 1;  // every sample the one colour
    const std::span<const PaintedShape* const> tested =
        covered ? std::span<const PaintedShape* const>() : std::span(here);
    constexpr float kStep = 1.0f / kSamples;
    float r = 0, g = 0, b = 0, a = 0;
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const glm::vec2 p{px + (sx + 0.5f) * kStep, py + (sy + 0.5f) * kStep};
            float sr = 0, sg = 0, sb = 0, sa = 0;
            if (covered) {
                sr = here[0]->r;
                sg = here[0]->g;
                sb = here[0]->b;
                sa = here[0]->a;
            }
            for (const PaintedShape* s : tested) {
                if (!ShapeContains(*s->shape, p)) continue;
                // Half-transparent red over opaque white: sr = 0.5 + 1 * 0.5 = 1, sg = 0 + 1 * 0.5
                // = 0.5, and sa = 1. The order of the list matters, as each step covers what came
                // before.
                sr = s->r + sr * (1 - s->a);
                sg = s->g + sg * (1 - s->a);
                sb = s->b + sb * (1 - s->a);
                sa = s->a + sa * (1 - s->a);
            }
            r += sr;
            g += sg;
            b += sb;
            a += sa;
        }
    }
    constexpr float kInv = 1.0f / (kSamples * kSamples);
    r *= kInv;
    g *= kInv;
    b *= kInv;
    a *= kInv;
    const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    // The atlas stores straight alpha, so the colour is divided by a, and a pixel no sample hit
    // must leave before that. Opaque red on 8 of 16 samples averages to r = a = 0.5 and is stored
    // as (255, 0, 0, 128): full red, half alpha.
    if (a <= 0) return {0, 0, 0, byte(a)};
    return {byte(r / a), byte(g / a), byte(b / a), byte(a)};
}

}  // namespace

std::optional<std::vector<SpriteDefinition>> ParseSprites(std::string_view jsonText, std::string* error) {
    Reader r;
    const json root = json::parse(jsonText, nullptr, false);
    std::vector<SpriteDefinition> out;
    if (root.is_discarded() || !root.is_object()) {
        r.Fail("not a JSON object");
    } else if (root.value("version", 0) != 1) {
        r.Fail("unknown version");
    } else if (auto list = root.find("sprites"); list == root.end() || !list->is_array()) {
        r.Fail("no \"sprites\" list");
    } else {
        for (size_t i = 0; i < list->size() && r.error.empty(); ++i) {
            SpriteDefinition s;
            if (!r.ReadSprite((*list)[i], s, "sprite " + std::to_string(i))) break;
            // The sheet may not define kWhiteSprite itself, since Build adds that one and byName_
            // holds just one index per name.
            const bool taken = s.name == kWhiteSprite ||
                               std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.name == s.name; });
            if (taken) {
                r.Fail("sprite \"" + s.name + "\" defined twice");
                break;
            }
            out.push_back(std::move(s));
        }
    }
    if (!r.error.empty()) {
        if (error) *error = r.error;
        return std::nullopt;
    }
    return out;
}

bool ShapeContains(const Shape& shape, glm::vec2 p) {
    switch (shape.kind) {
        case ShapeKind::Rect: {
            if (p.x < shape.min.x || p.y < shape.min.y || p.x > shape.max.x || p.y > shape.max.y) return false;
            // The radius is capped at half the shorter side, which also keeps the clamp limits
            // below from crossing. A 40 x 10 rect with radius 20 gets r = 5 and round ends.
            const float r =
                std::min({shape.radius, (shape.max.x - shape.min.x) * 0.5f, (shape.max.y - shape.min.y) * 0.5f});
            if (r <= 0.0f) return true;
            // Inside the rect shrunk by r, then within r of it.
            const glm::vec2 c = glm::clamp(p, shape.min + r, shape.max - r);
            const glm::vec2 d = p - c;
            return d.x * d.x + d.y * d.y <= r * r;
        }
        case ShapeKind::Circle: {
            const glm::vec2 d = p - shape.center;
            return d.x * d.x + d.y * d.y <= shape.radius * shape.radius;
        }
        case ShapeKind::Ring: {
            const glm::vec2 d = p - shape.center;
            const float dist = std::sqrt(d.x * d.x + d.y * d.y);
            // The width runs inward from the radius: radius 10 and width 3 hold distances from 7
            // to 10. A width above the radius makes the inner limit negative and fills the disc.
            return dist <= shape.radius && dist >= shape.radius - shape.width;
        }
        case ShapeKind::Polygon: return InsidePolygon(shape.points, p);
    }
    return false;
}

void SpriteAtlas::Build(const std::vector<SpriteDefinition>& definitions) {
    SpriteDefinition white;
    white.name = std::string(kWhiteSprite);
    white.width = white.height = 4;
    Shape block;
    block.min = {0.0f, 0.0f};
    block.max = {4.0f, 4.0f};
    white.shapes.push_back(block);

    // Holds pointers into white and the caller's definitions, which the sort back into file order
    // also uses as identities.
    std::vector<const SpriteDefinition*> all{&white};
    for (const auto& d : definitions) all.push_back(&d);

    // Shelf packing, tallest first, into the narrowest power-of-two width that keeps it square-ish.
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The white sprite stays at index 0 and is placed first, so it gets room whatever else is left
    // out. Going from tall to short wastes little height on a shelf, and the stable sort keeps
    // equal heights in file order.
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](size_t a, size_t b) { return all[a]->height > all[b]->height; });
    long area = 0;
    for (const auto* d : all) area += long(d->width + kPadding) * (d->height + kPadding);
    // Doubles until the width squared is at least twice the padded area. A hundred 64 x 64 sprites
    // and the white one take 435636 pixels; twice that is 871272, which 512 squared does not reach
    // and 1024 squared does.
    int width = 256;
    while (width < kMaxSize && long(width) * width < area * 2) width *= 2;

    regions_.clear();
    byName_.clear();
    std::vector<std::pair<const SpriteDefinition*, SpriteRegion>> placed;
    int x = kPadding;
    int y = kPadding;
    int shelf = 0;
    for (size_t i : order) {
        const SpriteDefinition& d = *all[i];
        if (d.width + 2 * kPadding > width) {
            engine::Debug::LogWarning("sprites: \"" + d.name + "\" is wider than the atlas, left out");
            continue;
        }
        if (x + d.width + kPadding > width) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        // Goes on rather than stops, because later sprites are no taller and may still fit.
        if (y + d.height + kPadding > kMaxSize) {
            engine::Debug::LogWarning("sprites: atlas full, \"" + d.name + "\" left out");
            continue;
        }
        SpriteRegion r;
        r.name = d.name;
        r.x = x;
        r.y = y;
        r.width = d.width;
        r.height = d.height;
        r.border = d.border;
        placed.emplace_back(&d, r);
        x += d.width + kPadding;
        shelf = std::max(shelf, d.height);
    }
    // The smallest power of two that holds the last shelf: y = 2 with a shelf of 64 needs 68 and
    // gives 128.
    int height = 1;
    while (height < y + shelf + kPadding) height *= 2;
    width_ = width;
    height_ = height;
    // Zeroed before painting, since Paint skips pixels no shape reaches and leaves them as they
    // are.
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    // Keep the white sprite first, the rest in file order.
    std::stable_sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
        // white() answers the front region and LoadCache refuses a cache that starts with another,
        // so this order must hold.
        return std::find(all.begin(), all.end(), a.first) < std::find(all.begin(), all.end(), b.first);
    });
    PaintAll(placed);
    for (auto& [def, region] : placed) {
        region.uvMin = {float(region.x) / width_, float(region.y) / height_};
        region.uvMax = {float(region.x + region.width) / width_, float(region.y + region.height) / height_};
        byName_[region.name] = regions_.size();
        regions_.push_back(region);
    }
    ++version_;
}

bool SpriteAtlas::BuildFromJson(std::string_view jsonText) {
    std::string error;
    auto definitions = ParseSprites(jsonText, &error);
    if (!definitions) {
        engine::Debug::LogError("sprites: refused the sprite file: " + error);
        Build({});
        return false;
    }
    Build(*definitions);
    return true;
}

void SpriteAtlas::PaintAll(const std::vector<std::pair<const SpriteDefinition*, SpriteRegion>>& placed) {
    // Sprites own disjoint pixels, so workers paint them side by side; the picture is the same
    // whatever the number of workers. The biggest go first so no worker is left with one late.
    std::vector<size_t> order(placed.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return long(placed[a].second.width) * placed[a].second.height >
               long(placed[b].second.width) * placed[b].second.height;
    });
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // next++ hands each index to exactly one thread, so no two paint the same sprite; a thread
        // stops at its first index past the end.
        for (size_t i = next++; i < order.size(); i = next++) Paint(*placed[order[i]].first, placed[order[i]].second);
    };
    // hardware_concurrency may answer 0 when it cannot tell; the clamp turns that into 1, the
    // calling thread alone.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxPainters);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < workers && i < order.size(); ++i) helpers.emplace_back(work);
    work();
    // The helpers borrow locals of this call, so they must all end before it returns.
    for (std::thread& t : helpers) t.join();
}

// Runs on several threads at once, so it may write nothing but the pixels of its own region.
// Shapes are narrowed first by row, then by pixel, keeping their paint order for PaintPixel. Parts
// of a shape outside the sprite are cut off, as just d.width x d.height pixels are visited.
void SpriteAtlas::Paint(const SpriteDefinition& d, const SpriteRegion& region) {
    std::vector<PaintedShape> shapes;
    shapes.reserve(d.shapes.size());
    for (const Shape& s : d.shapes) shapes.push_back(PaintedShape::Of(s));
    std::vector<const PaintedShape*> row, here;
    for (int py = 0; py < d.height; ++py) {
        row.clear();
        for (const PaintedShape& s : shapes) {
            if (s.lo.y <= float(py + 1) && s.hi.y >= float(py)) row.push_back(&s);
        }
        for (int px = 0; px < d.width; ++px) {
            here.clear();
            for (const PaintedShape* s : row) {
                if (s->lo.x <= float(px + 1) && s->hi.x >= float(px)) here.push_back(s);
            }
            if (here.empty()) continue;  // the atlas starts clear
            const engine::Color32 c = PaintPixel(here, px, py);
            // In an atlas 256 wide, pixel (3, 1) of a sprite placed at (2, 2) lands on row 3,
            // column 5: (3 * 256 + 5) * 4 = byte 3092.
            uint8_t* out = &pixels_[(size_t(region.y + py) * width_ + region.x + px) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            out[3] = c.a;
        }
    }
}

// The pointer leads into regions_ and does not survive the next build or cache load. A sprite left
// out of the packing gives null, like an unknown name.
const SpriteRegion* SpriteAtlas::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &regions_[it->second];
}

engine::Color32 SpriteAtlas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace sprites
