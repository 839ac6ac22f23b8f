// The atlas cache file, all numbers little-endian:
//   "TWATLAS" and a zero byte; u32 format (kCacheFormat); the sprite file's SHA-256 (32 bytes);
//   u32 width, height, region count; per region u32 name length, the name, i32 x, y, width,
//   height and the four border floats (as u32 bits); width × height × 4 pixel bytes; and last the
//   SHA-256 of everything before it.
// Every number is checked before it is used: a cache is only a file on disk.

#include "platform/sprites/sprite_atlas.h"

#include <bit>
#include <cstring>

#include <openssl/evp.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace sprites {
namespace {

constexpr std::string_view kMagic{"TWATLAS\0", 8};
// Bump whenever the painter paints a different picture from the same file.
constexpr uint32_t kCacheFormat = 1;
constexpr uint32_t kMaxNameLength = 256;

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xffu));
}

// Reads forward through the bytes; any read past the end fails and stays failed.
struct Cursor {
    std::string_view bytes;
    size_t at = 0;
    bool ok = true;

    std::string_view Take(size_t n) {
        if (!ok || bytes.size() - at < n) {
            ok = false;
            return {};
        }
        const std::string_view out = bytes.substr(at, n);
        at += n;
        return out;
    }
    uint32_t U32() {
        const std::string_view b = Take(4);
        if (!ok) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[size_t(i)])) << (8 * i);
        return v;
    }
};

}  // namespace

SpriteAtlas::Digest SpriteAtlas::Sha256(std::string_view bytes) {
    Digest out{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr) != 1) {
        engine::Debug::LogError("sprites: SHA-256 failed");
    }
    return out;
}

std::string SpriteAtlas::CacheBytes(const Digest& sheet) const {
    std::string out(kMagic);
    PutU32(out, kCacheFormat);
    out.append(reinterpret_cast<const char*>(sheet.data()), sheet.size());
    PutU32(out, uint32_t(width_));
    PutU32(out, uint32_t(height_));
    PutU32(out, uint32_t(regions_.size()));
    for (const SpriteRegion& r : regions_) {
        PutU32(out, uint32_t(r.name.size()));
        out += r.name;
        for (int v : {r.x, r.y, r.width, r.height}) PutU32(out, uint32_t(v));
        for (int i = 0; i < 4; ++i) PutU32(out, std::bit_cast<uint32_t>(r.border[i]));
    }
    out.append(reinterpret_cast<const char*>(pixels_.data()), pixels_.size());
    const Digest check = Sha256(out);
    out.append(reinterpret_cast<const char*>(check.data()), check.size());
    return out;
}

std::optional<std::string> SpriteAtlas::LoadCache(std::string_view bytes, const Digest& sheet) {
    const size_t kDigest = sizeof(Digest);
    if (bytes.size() < kMagic.size() + 4 + kDigest) return "corrupt: too short";
    const std::string_view body = bytes.substr(0, bytes.size() - kDigest);
    const Digest check = Sha256(body);
    if (std::memcmp(check.data(), bytes.data() + body.size(), kDigest) != 0) return "corrupt: its checksum is wrong";

    Cursor in{body};
    if (in.Take(kMagic.size()) != kMagic) return "corrupt: not an atlas cache";
    if (in.U32() != kCacheFormat) return "stale: painted by another version of the game";
    if (in.Take(kDigest) != std::string_view(reinterpret_cast<const char*>(sheet.data()), kDigest)) {
        return "stale: the sprite file changed";
    }
    const uint32_t width = in.U32(), height = in.U32(), count = in.U32();
    const auto side = [](uint32_t v) { return v > 0 && v <= uint32_t(kMaxSize) && std::has_single_bit(v); };
    if (!in.ok || !side(width) || !side(height)) return "corrupt: no atlas size";
    std::vector<SpriteRegion> regions;
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        SpriteRegion r;
        const uint32_t length = in.U32();
        if (length == 0 || length > kMaxNameLength) return "corrupt: a sprite name";
        r.name = std::string(in.Take(length));
        r.x = int(in.U32());
        r.y = int(in.U32());
        r.width = int(in.U32());
        r.height = int(in.U32());
        for (int k = 0; k < 4; ++k) r.border[k] = std::bit_cast<float>(in.U32());
        const bool inside = r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x <= int(width) - r.width &&
                            r.y <= int(height) - r.height;
        if (in.ok && !inside) return "corrupt: \"" + r.name + "\" lies outside the atlas";
        r.uvMin = {float(r.x) / float(width), float(r.y) / float(height)};
        r.uvMax = {float(r.x + r.width) / float(width), float(r.y + r.height) / float(height)};
        regions.push_back(std::move(r));
    }
    const std::string_view pixels = in.Take(size_t(width) * height * 4);
    if (!in.ok || in.at != body.size()) return "corrupt: the wrong length";
    if (regions.empty() || regions.front().name != kWhiteSprite) return "corrupt: no white sprite";

    width_ = int(width);
    height_ = int(height);
    pixels_.assign(pixels.begin(), pixels.end());
    regions_ = std::move(regions);
    byName_.clear();
    for (size_t i = 0; i < regions_.size(); ++i) byName_[regions_[i].name] = i;
    ++version_;
    return std::nullopt;
}

AtlasSource SpriteAtlas::BuildFromJsonCached(std::string_view jsonText, const std::filesystem::path& cachePath) {
    const Digest sheet = Sha256(jsonText);
    std::error_code ec;
    if (std::filesystem::exists(cachePath, ec)) {
        const std::optional<std::string> cached = engine::ReadFile(cachePath);
        const std::optional<std::string> refusal = cached ? LoadCache(*cached, sheet) : "corrupt: unreadable";
        if (!refusal) return AtlasSource::Cache;
        // A stale cache is what a changed sprite file leaves; a corrupt one is news.
        const std::string line = "sprites: ignored the atlas cache " + cachePath.filename().string() + ", " + *refusal +
                                 "; painting it again";
        if (refusal->starts_with("stale")) {
            engine::Debug::Log(line);
        } else {
            engine::Debug::LogWarning(line);
        }
    }
    if (!BuildFromJson(jsonText)) return AtlasSource::Refused;
    (void)engine::WriteFileAtomic(cachePath, CacheBytes(sheet));
    return AtlasSource::Painted;
}

}  // namespace sprites
