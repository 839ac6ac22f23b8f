#include "platform/sprites/sprite_atlas.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "platform/engine/log.h"

namespace sprites {
namespace {

using nlohmann::json;

constexpr int kMaxSpriteSide = 1024;
constexpr int kPadding = 2;  // pixels between sprites, so filtering never bleeds a neighbour in
constexpr int kSamples = 4;  // per axis, per pixel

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
        if (name == j.end() || !name->is_string() || name->get<std::string>().empty())
            return Fail(where + ": no name");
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

bool InsidePolygon(const std::vector<glm::vec2>& pts, glm::vec2 p) {
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const glm::vec2 a = pts[i];
        const glm::vec2 b = pts[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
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
            const float r = std::min({shape.radius, (shape.max.x - shape.min.x) * 0.5f,
                                      (shape.max.y - shape.min.y) * 0.5f});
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
            return dist <= shape.radius && dist >= shape.radius - shape.width;
        }
        case ShapeKind::Polygon:
            return InsidePolygon(shape.points, p);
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

    std::vector<const SpriteDefinition*> all{&white};
    for (const auto& d : definitions) all.push_back(&d);

    // Shelf packing, tallest first, into the narrowest power-of-two width that keeps it square-ish.
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](size_t a, size_t b) { return all[a]->height > all[b]->height; });
    long area = 0;
    for (const auto* d : all) area += long(d->width + kPadding) * (d->height + kPadding);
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
    int height = 1;
    while (height < y + shelf + kPadding) height *= 2;
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    // Keep the white sprite first, the rest in file order.
    std::stable_sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
        return std::find(all.begin(), all.end(), a.first) < std::find(all.begin(), all.end(), b.first);
    });
    for (auto& [def, region] : placed) {
        region.uvMin = {float(region.x) / width_, float(region.y) / height_};
        region.uvMax = {float(region.x + region.width) / width_, float(region.y + region.height) / height_};
        Paint(*def, region);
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

void SpriteAtlas::Paint(const SpriteDefinition& d, const SpriteRegion& region) {
    constexpr float kStep = 1.0f / kSamples;
    for (int py = 0; py < d.height; ++py) {
        for (int px = 0; px < d.width; ++px) {
            // Straight-alpha "over", done on premultiplied sums so edges average correctly.
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const glm::vec2 p{px + (sx + 0.5f) * kStep, py + (sy + 0.5f) * kStep};
                    float sr = 0, sg = 0, sb = 0, sa = 0;
                    for (const Shape& s : d.shapes) {
                        if (!ShapeContains(s, p)) continue;
                        const float ca = s.color.a / 255.0f;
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
            constexpr float kInv = 1.0f / (kSamples * kSamples);
            r *= kInv;
            g *= kInv;
            b *= kInv;
            a *= kInv;
            uint8_t* out = &pixels_[(size_t(region.y + py) * width_ + region.x + px) * 4];
            const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
            out[0] = a > 0 ? byte(r / a) : 0;
            out[1] = a > 0 ? byte(g / a) : 0;
            out[2] = a > 0 ? byte(b / a) : 0;
            out[3] = byte(a);
        }
    }
}

const SpriteRegion* SpriteAtlas::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : &regions_[it->second];
}

engine::Color32 SpriteAtlas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace sprites
