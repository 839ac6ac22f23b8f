/*
 * Turns the interface's draw list into flat quads and draws them in list order, with depth testing
 * off so that later items cover earlier ones. DrawInterface walks the list and hands each image or
 * text to its own method, which only appends to the shared batch. The batch is flushed when the
 * clip rectangle changes and once at the end, so neighbouring items under the same clip share a
 * draw call. Positions are in the interface system's screen units, and an orthographic matrix maps
 * them to the viewport.
 */
#include "platform/render/gl/gl_backend.h"

// The interface pass: the canvas's draw list on top of the scene — images from the sprite atlas
// (simple, filled, sliced), text from the glyph atlas — clipped by the masks' rectangles.

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend_impl.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/text_layout.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"

namespace render {

const sprites::SpriteRegion& GlBackend::Impl::SpriteFor(const std::string& name) {
    if (name.empty()) return sprites->white();
    if (const sprites::SpriteRegion* r = sprites->Find(name)) return *r;
    // insert reports true only for a name not seen before, so a missing sprite is logged once and
    // not on every frame. The white region stands in for it, so the image still shows as a block
    // of its colour.
    if (warnedSprites.insert(name).second) engine::Debug::LogWarning("gl: no sprite \"" + name + "\"");
    return sprites->white();
}

void GlBackend::Impl::DrawImage(const ui::Image& image, const ui::DrawItem& item) {
    const sprites::SpriteRegion& r = SpriteFor(image.sprite);
    engine::Color color = image.color.WithAlpha(item.alpha);
    const ui::RectTransform* rt = image.rectTransform();
    if (!rt) return;
    const ui::Affine2 toScreen = rt->LocalToScreen();
    const ui::Rect full = item.screenRect;
    glm::vec2 min = full.min();
    glm::vec2 max = full.max();
    // Shrinks the rectangle about its centre to the sprite's proportions. A 200 by 100 sprite
    // (want 2) in a 300 by 100 rectangle (have 3) is drawn 200 wide, leaving 50 free on either
    // side. The height checks keep both divisions from dividing by zero.
    if (image.preserveAspect && r.height > 0 && full.height > 0) {
        const float want = float(r.width) / float(r.height);
        const float have = full.width / full.height;
        glm::vec2 size = full.size();
        if (have > want)
            size.x = full.height * want;
        else
            size.y = full.width / want;
        min = full.center() - size * 0.5f;
        max = min + size;
    }
    switch (image.type) {
        case ui::Image::Type::Filled: {
            if (image.fillMethod == ui::Image::FillMethod::Radial360) {
                DrawRadial(r, min, max, image.fillAmount(), color);
                return;
            }
            const ui::Rect part = toScreen.Apply(image.FilledRect());
            const glm::vec2 size = max - min;
            // The texture coordinates are cut by the same share as the rectangle, so a partial
            // fill uncovers the picture and does not squeeze it. If the part spans the first 50 of
            // 200 units, t1.x is 0.25 and a quarter of the sprite's width is shown.
            const glm::vec2 t0 = size.x > 0 && size.y > 0 ? (part.min() - min) / size : glm::vec2(0);
            const glm::vec2 t1 = size.x > 0 && size.y > 0 ? (part.max() - min) / size : glm::vec2(0);
            const glm::vec2 span = r.uvMax - r.uvMin;
            Rect2(part.min(), part.max(), r.uvMin + span * t0, r.uvMin + span * t1, color, 0.0f);
            return;
        }
        case ui::Image::Type::Sliced:
        case ui::Image::Type::Tiled:
            // Without borders there are no corners to preserve, and the image is drawn as one
            // stretched quad below.
            if (r.border != glm::vec4(0.0f)) {
                DrawSliced(r, min, max, toScreen.scale, color);
                return;
            }
            break;
        case ui::Image::Type::Simple: break;
    }
    Rect2(min, max, r.uvMin, r.uvMax, color, 0.0f);
}

// Nine patches: corners keep their size (scaled like the canvas), edges stretch one way.
void GlBackend::Impl::DrawSliced(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, glm::vec2 scale,
                                 const engine::Color& color) {
    const glm::vec2 texel = (r.uvMax - r.uvMin) / glm::vec2(float(r.width), float(r.height));
    // The border holds left, bottom, right and top in sprite pixels. A mirrored canvas has a
    // negative scale, so its size alone is used to keep the widths positive.
    glm::vec2 lo{r.border.x * std::fabs(scale.x), r.border.y * std::fabs(scale.y)};
    glm::vec2 hi{r.border.z * std::fabs(scale.x), r.border.w * std::fabs(scale.y)};
    const glm::vec2 size = max - min;
    // A rectangle smaller than its borders shrinks them evenly.
    for (int axis = 0; axis < 2; ++axis) {
        const float need = lo[axis] + hi[axis];
        // Borders of 30 and 10 on a side of 20 need 40, so both are halved to 15 and 5 and the
        // middle vanishes. Without this the inner edges would cross.
        if (need > size[axis] && need > 0.0f) {
            lo[axis] *= size[axis] / need;
            hi[axis] *= size[axis] / need;
        }
    }
    const float xs[4] = {min.x, min.x + lo.x, max.x - hi.x, max.x};
    const float ys[4] = {min.y, min.y + lo.y, max.y - hi.y, max.y};
    // The texture cuts use the full borders even when the drawn ones were shrunk, so a small
    // rectangle shows whole corners squashed, not cropped.
    const float us[4] = {r.uvMin.x, r.uvMin.x + r.border.x * texel.x, r.uvMax.x - r.border.z * texel.x, r.uvMax.x};
    const float vs[4] = {r.uvMin.y, r.uvMin.y + r.border.y * texel.y, r.uvMax.y - r.border.w * texel.y, r.uvMax.y};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips patches with no area, such as those of a side without a border or a middle
            // squeezed to nothing.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            Rect2({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color, 0.0f);
        }
    }
}

// A clockwise sector from the top, `amount` of a full turn.
void GlBackend::Impl::DrawRadial(const sprites::SpriteRegion& r, glm::vec2 min, glm::vec2 max, float amount,
                                 const engine::Color& color) {
    if (amount <= 0.0f) return;
    constexpr int kSegments = 48;
    const glm::vec2 c = (min + max) * 0.5f;
    const glm::vec2 half = (max - min) * 0.5f;
    auto uvAt = [&](glm::vec2 p) {
        const glm::vec2 t = (max.x > min.x && max.y > min.y) ? (p - min) / (max - min) : glm::vec2(0.5f);
        return r.uvMin + (r.uvMax - r.uvMin) * t;
    };
    // Points on the rectangle's edge along each angle, so a full fill covers the whole image.
    auto edge = [&](float angle) {
        // Sine for x and cosine for y start the angle at the top and turn it clockwise.
        const glm::vec2 d{std::sin(angle), std::cos(angle)};
        // Dividing by the larger component pushes the point from the unit circle out to the
        // square: at 45 degrees both are about 0.707, k is about 1.414, and the result is the
        // rectangle's corner. Sine and cosine are never both zero, so the division holds.
        const float k = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
        return c + d * k * half;
    };
    // A quarter fill takes 12 steps and a full one 48. A full turn then steps by 7.5 degrees,
    // which lands exactly on the corners at 45 degrees and its odd multiples.
    const int steps = std::max(1, int(std::ceil(kSegments * amount)));
    const float total = amount * 6.2831853f;
    for (int i = 0; i < steps; ++i) {
        const glm::vec2 a = edge(total * float(i) / steps);
        const glm::vec2 b = edge(total * float(i + 1) / steps);
        const glm::vec2 ua = uvAt(a), ub = uvAt(b), uc = uvAt(c);
        flat.push_back({c.x, c.y, 0, uc.x, uc.y, color.r, color.g, color.b, color.a, 0});
        flat.push_back({a.x, a.y, 0, ua.x, ua.y, color.r, color.g, color.b, color.a, 0});
        flat.push_back({b.x, b.y, 0, ub.x, ub.y, color.r, color.g, color.b, color.a, 0});
    }
}

void GlBackend::Impl::DrawText(const ui::Text& t, const ui::DrawItem& item) {
    glyphQuads.clear();
    spriteQuads.clear();
    if (!layout.Append(t, item.alpha, glyphQuads, spriteQuads)) {
        // The glyph atlas was emptied mid-label; lay it out again into the fresh atlas.
        glyphQuads.clear();
        // Both lists must be emptied before the second attempt, or the quads of the first would be
        // drawn as well, with coordinates into the old atlas.
        spriteQuads.clear();
        layout.Append(t, item.alpha, glyphQuads, spriteQuads);
    }
    for (const text::GlyphQuad& q : glyphQuads) Rect2(q.min, q.max, q.uvMin, q.uvMax, q.color, 1.0f);
    for (const text::SpriteQuad& q : spriteQuads) {
        const sprites::SpriteRegion& r = SpriteFor(q.sprite);
        // Only the alpha is taken from the text, so inline sprites fade with their label but keep
        // their own colours.
        Rect2(q.min, q.max, r.uvMin, r.uvMax, engine::Color::White().WithAlpha(q.color.a), 0.0f);
    }
}

void GlBackend::Impl::DrawInterface() {
    ui::UISystem* system = ui::UISystem::Current();
    if (!system || !sprites) return;
    system->BuildDrawList(uiItems);
    if (uiItems.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: 0.5 drawn over 1 gives 0.5 + 0.5 =
    // 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::vec2 screen = system->screenSize();
    const glm::mat4 ortho = glm::ortho(0.0f, screen.x, 0.0f, screen.y, -1.0f, 1.0f);
    // glScissor takes framebuffer pixels while clip rectangles are in screen units: a screen 1920
    // wide on a viewport of 960 gives 0.5, so a clip starting at 200 starts at pixel 100.
    const glm::vec2 toPixels{float(width) / std::max(screen.x, 1.0f), float(height) / std::max(screen.y, 1.0f)};
    ui::Rect clip{0, 0, screen.x, screen.y};
    const ui::Rect fullScreen = clip;
    // Glyphs may be rendered into the atlas while the list is built; upload before drawing.
    auto flush = [&] {
        UploadAtlases();
        FlushFlat(ortho, true);
    };
    for (const ui::DrawItem& item : uiItems) {
        if (!(item.clipRect == clip)) {
            // The scissor applies to a whole draw call, so what was gathered under the old clip
            // must be drawn before it changes.
            flush();
            clip = item.clipRect;
            if (clip == fullScreen) {
                glDisable(GL_SCISSOR_TEST);
            } else {
                glEnable(GL_SCISSOR_TEST);
                glScissor(GLint(std::floor(clip.x * toPixels.x)), GLint(std::floor(clip.y * toPixels.y)),
                          GLsizei(std::ceil(std::max(0.0f, clip.width) * toPixels.x)),
                          GLsizei(std::ceil(std::max(0.0f, clip.height) * toPixels.y)));
            }
        }
        if (const auto* image = dynamic_cast<const ui::Image*>(item.graphic)) {
            DrawImage(*image, item);
        } else if (const auto* t = dynamic_cast<const ui::Text*>(item.graphic)) {
            DrawText(*t, item);
        }
    }
    // Draws the last group while its scissor is still set. The scissor is turned off afterwards
    // because it would also limit the next frame's clears.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

}  // namespace render
