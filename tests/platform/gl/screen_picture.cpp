/*
 * Puts the GL renderer on a test's engine and turns single frames into pixels to check. A step of
 * the engine brings a frame from the RenderSystem to ScreenBackend, which passes it to the
 * GlBackend or drops it; Capture reads the drawn frame back into a Picture. LoadAssets comes
 * before Open, and Close before the engine goes. XvfbTest keeps one display running for the whole
 * suite, for the windows its tests open.
 */
#include "tests/platform/gl/screen_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/engine/file_io.h"
#include "platform/render/gl/screenshot.h"
#include "platform/ui/ui_system.h"

namespace testing_support {

float ColorDistance(engine::Color a, engine::Color b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

engine::Color Picture::At(glm::vec2 screen) const {
    // Alpha 0 marks a picture with too few bytes; a pixel that was read comes back with alpha 1,
    // whatever alpha is stored.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return {0.0f, 0.0f, 0.0f, 0.0f};
    const int x = std::clamp(int(screen.x), 0, width - 1);
    // Flips y, as the top row is stored first: at height 720, y = 0 reads row 719 and y = 719
    // reads row 0.
    const int y = std::clamp(height - 1 - int(screen.y), 0, height - 1);
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
}

int Picture::Count(const ui::Rect& box, engine::Color color, float tolerance) const {
    int n = 0;
    // The far edges are left out: x = 10.5 with width 2 counts columns 10 and 11. Where the box
    // leaves the picture, At clamps, so edge pixels count repeatedly.
    for (int y = int(box.y); y < int(box.y + box.height); ++y) {
        for (int x = int(box.x); x < int(box.x + box.width); ++x) {
            if (ColorDistance(At({float(x), float(y)}), color) <= tolerance) ++n;
        }
    }
    return n;
}

// Hands the gathered frames to the GL backend, or only the frames asked for.
class ScreenBackend final : public render::RenderBackend {
public:
    ScreenBackend(std::unique_ptr<render::GlBackend> gl, Drawing drawing)
        : gl_(std::move(gl)), draw_(drawing == Drawing::EveryFrame) {}

    bool SupportsInstancing() const override { return gl_->SupportsInstancing(); }
    bool HasSprite(std::string_view name) const override { return gl_->HasSprite(name); }
    void Submit(const render::RenderFrame& frame) override {
        if (draw_ || drawNext_) gl_->Submit(frame);
        // Cleared on each submitted frame, so one request lets one frame through.
        drawNext_ = false;
    }

    render::GlBackend* gl() const { return gl_.get(); }
    void DrawNextFrame() { drawNext_ = true; }
    void SetDrawing(Drawing drawing) { draw_ = drawing == Drawing::EveryFrame; }

private:
    std::unique_ptr<render::GlBackend> gl_;
    bool draw_;
    bool drawNext_ = false;
};

GlScreen::~GlScreen() { Close(); }

bool GlScreen::LoadAssets(std::string* error) {
    if (!fonts_.LoadDefaults()) {
        *error = "the default fonts did not load";
        return false;
    }
    metrics_ = std::make_unique<text::FreeTypeTextMetrics>(fonts_);
    const std::string sheetPath = std::string(TW_ASSETS_DIR) + "/sprites.json";
    const auto sheet = engine::ReadFile(sheetPath);
    if (!sheet) {
        *error = "cannot read " + sheetPath;
        return false;
    }
    if (!sprites_.BuildFromJson(*sheet)) {
        *error = "the sprite sheet " + sheetPath + " does not build";
        return false;
    }
    return true;
}

bool GlScreen::Open(engine::Engine& engine, ui::UISystem& interface, std::string* error, Drawing drawing) {
    // The interface gets a plain pointer, null before LoadAssets; loading again after Open would
    // free the metrics it was given.
    interface.SetTextMetrics(metrics_.get());
    window::WindowOptions options;
    options.vsync = false;
    window_ = window::Window::Open(engine, options);
    if (!window_) {
        *error = "the window did not open";
        return false;
    }
    auto backend = render::GlBackend::Create(window_->gles(), sprites_, fonts_, glyphs_);
    if (!backend) {
        *error = "the GL backend did not come up";
        return false;
    }
    // Taken before the backend is moved into the wrapper, which renderer_ then owns; the pointer
    // holds until Close.
    gl_ = backend.get();
    window_->SetBackend(gl_);
    auto screen = std::make_unique<ScreenBackend>(std::move(backend), drawing);
    backend_ = screen.get();
    renderer_ = std::make_unique<render::RenderSystem>(std::move(screen));
    engine.AddSubsystem(renderer_.get());
    engine_ = &engine;
    return true;
}

void GlScreen::Close() {
    // The engine must let go of the renderer before it is destroyed. A repeated Close finds null
    // pointers and does nothing, so the destructor can run after the engine has gone.
    if (engine_ && renderer_) engine_->RemoveSubsystem(renderer_.get());
    engine_ = nullptr;
    gl_ = nullptr;
    backend_ = nullptr;
    renderer_.reset();
    window_.reset();
}

void GlScreen::SetDrawing(Drawing drawing) {
    if (backend_) backend_->SetDrawing(drawing);
}

Picture GlScreen::Capture(const char* folderVariable, const std::string& file) {
    Picture p;
    if (!gl_ || !engine_) {
        ADD_FAILURE() << "capture asked of a screen that is not open";
        return p;
    }
    // Both requests must come before the step that submits the frame; under CapturesOnly it would
    // otherwise be dropped. Each capture also moves the game on by 1/60 s.
    gl_->RequestCapture();
    backend_->DrawNextFrame();
    engine_->Step(1.0f / 60.0f);
    EXPECT_TRUE(gl_->TakeCapture(p.rgba, p.width, p.height));
    if (const char* folder = folderVariable ? std::getenv(folderVariable) : nullptr; folder && *folder) {
        EXPECT_TRUE(render::WritePng(std::filesystem::path(folder) / file, p.rgba, p.width, p.height)) << file;
    }
    return p;
}

void XvfbTest::SetUpTestSuite() {
    if (!XvfbDisplay::Installed()) return;
    display_ = new XvfbDisplay();
    // A failed start leaves display_ null and the reason in displayError_, with which SetUp then
    // fails each test.
    if (!display_->Start(kScreenWidth, kScreenHeight, &displayError_)) {
        delete display_;
        display_ = nullptr;
    }
}

void XvfbTest::TearDownTestSuite() {
    delete display_;
    display_ = nullptr;
}

void XvfbTest::SetUp() {
    if (!XvfbDisplay::Installed()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_NE(display_, nullptr) << displayError_;
}

}  // namespace testing_support
