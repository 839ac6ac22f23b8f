#pragma once
// What the picture tests share: a fixture with one private X server per suite, a window with the
// GL renderer drawing a game's engine into it, and the frames it captures, read pixel by pixel.
// A test builds its game, opens the screen on the game's engine, steps to the moment it wants to
// see and checks the captured picture against its own expectations.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/engine/color.h"
#include "platform/engine/engine.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/rect_transform.h"
#include "platform/window/window.h"
#include "tests/platform/gl/xvfb_display.h"

namespace ui {
class UISystem;
}

namespace testing_support {

// The screen every picture test draws on.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 720;

// The largest difference over red, green and blue (alpha aside), as pictures are compared.
float ColorDistance(engine::Color a, engine::Color b);

// A captured frame: RGBA8, top row first.
struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;

    // At a screen point with the origin at the lower left, as cameras and the interface count;
    // points off the picture read its nearest edge. Transparent black on an empty picture.
    engine::Color At(glm::vec2 screen) const;
    // Pixels inside `box` within `tolerance` of `color` on every channel.
    int Count(const ui::Rect& box, engine::Color color, float tolerance) const;
};

// Which frames reach the GL backend. Software GL spends most of a picture test's time drawing;
// a test that only looks at its captures lets the game run up to them undrawn (the scene is
// still gathered every frame, so the game sees the same renderer either way).
enum class Drawing { EveryFrame, CapturesOnly };

class ScreenBackend;

// The fonts, sprite sheet and glyphs the GL backend draws with, the window and the render system
// added to a game's engine. Close() (or the destructor) before that engine and its interface go.
class GlScreen {
public:
    GlScreen() = default;
    ~GlScreen();
    GlScreen(const GlScreen&) = delete;
    GlScreen& operator=(const GlScreen&) = delete;

    // The default fonts and the game's sprite sheet. False with the reason in `error`.
    bool LoadAssets(std::string* error);
    // Opens the window on `engine`, adds the renderer to it and lets `interface` measure text
    // with the loaded fonts. False with the reason in `error` when the window or the GL backend
    // does not come up.
    bool Open(engine::Engine& engine, ui::UISystem& interface, std::string* error,
              Drawing drawing = Drawing::EveryFrame);
    // Takes the renderer off the engine and closes the window; the GL objects go first, while
    // their context still exists.
    void Close();

    render::GlBackend* gl() const { return gl_; }
    // Which frames reach the GL backend from now on.
    void SetDrawing(Drawing drawing);
    const text::FontLibrary& fonts() const { return fonts_; }

    // Steps the engine one frame and reads that frame back (a failed read fails the test). When
    // the environment variable `folderVariable` names a folder, the picture is also written
    // there as the PNG `file`.
    Picture Capture(const char* folderVariable = nullptr, const std::string& file = {});

private:
    text::FontLibrary fonts_;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics_;
    sprites::SpriteAtlas sprites_;
    text::GlyphAtlas glyphs_;
    engine::Engine* engine_ = nullptr;
    std::unique_ptr<window::Window> window_;
    render::GlBackend* gl_ = nullptr;   // owned by renderer_
    ScreenBackend* backend_ = nullptr;  // owned by renderer_
    std::unique_ptr<render::RenderSystem> renderer_;
};

// A fixture base: one Xvfb server of the screen's size for the whole suite. Its SetUp skips the
// test where Xvfb is not installed and fails it when the server did not start; a fixture's own
// SetUp calls it first and returns when the test is skipped or failed.
class XvfbTest : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

private:
    static inline XvfbDisplay* display_ = nullptr;
    static inline std::string displayError_;
};

}  // namespace testing_support
