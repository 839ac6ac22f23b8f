#include "app/game_app.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <unistd.h>

#include "app/autoplay.h"
#include "content/scenes.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/audio/sdl/sdl_audio_device.h"
#include "platform/engine/application.h"
#include "platform/engine/data_folder.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/physics/physics_world.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/render_system.h"
#include "platform/services/desktop_ads.h"
#include "platform/services/desktop_analytics.h"
#include "platform/services/desktop_games_service.h"
#include "platform/services/desktop_notifications.h"
#include "platform/services/device.h"
#include "platform/services/service_queue.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/streaming/asset_streaming.h"
#include "platform/text/glyph_atlas.h"
#include "platform/ui/ui_system.h"
#include "platform/window/frame_pacer.h"
#include "platform/window/window.h"

namespace app {
namespace {

constexpr float kHeadlessFrame = 1.0f / 60.0f;
constexpr float kLongestFrame = 0.1f;  // a stall (window drag, breakpoint) counts as this much
// The painted sprite atlas, kept in the data folder so a start paints it only after a change.
constexpr const char* kAtlasCache = "sprite_atlas.cache";

std::filesystem::path ExecutableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

// Frames the whole autoplay may take: each run its drive and as much again; no more than an
// int64 holds, whatever --frames and --runs say.
int64_t AutoplayFrameLimit(int64_t driveFrames, int runs) {
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    const int64_t perRun =
        driveFrames > kMost - Autopilot::kDefaultDriveFrames ? kMost : driveFrames + Autopilot::kDefaultDriveFrames;
    const int64_t count = std::max(runs, 1);
    return perRun > kMost / count ? kMost : perRun * count;
}

}  // namespace

std::filesystem::path FindAssetsFolder(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("TARNWICK_ASSETS"); env && *env) return env;
    std::filesystem::path dir = ExecutableFolder();
    for (int up = 0; up < 4 && !dir.empty(); ++up, dir = dir.parent_path()) {
        if (std::filesystem::is_directory(dir / "assets")) return dir / "assets";
    }
    return TW_SOURCE_ASSETS_DIR;
}

int RunGame(const GameOptions& options) {
    const std::filesystem::path dataFolder = engine::ResolveDataFolder(options.dataDir);
    if (dataFolder.empty()) {
        engine::Debug::LogError("tarnwick: no data folder can be used; give one with --data-dir");
        return 2;
    }
    if (!options.screenshot.empty() && (options.frames <= 0 || options.headless)) {
        engine::Debug::LogError("tarnwick: --screenshot needs --frames N and a window");
        return 2;
    }
    engine::EngineConfig config;
    config.seed = options.seed;
    config.dataFolder = dataFolder;
    // Local notifications (a loot box delivered) are kept in the data folder and shown in game.
    // They outlive the engine, whose managers hold on to them until the end.
    services::ServiceQueue serviceQueue;
    services::DesktopNotifications notifications(serviceQueue, dataFolder);
    // The ad network: an in-game advert panel that fills every request after a second.
    services::DesktopAdClient ads(serviceQueue, dataFolder);
    // The device: its locale picks the first language and the consent default; the renderer
    // reports its graphics device once it is up (headless keeps the desktop's defaults).
    services::DesktopDeviceConfig deviceConfig;
    deviceConfig.internalStorage = dataFolder;
    services::DesktopDevice device(deviceConfig);
    // The games service keeps the player's profile in the data folder.
    services::DesktopGamesService gamesService(serviceQueue, dataFolder);
    // Analytics events go to a log file in the data folder.
    services::DesktopAnalytics analytics(dataFolder);
    engine::Engine engine(config);
    engine.assets().SetRoot(FindAssetsFolder(options.assetsDir));
    engine::Debug::Log("tarnwick: data folder " + dataFolder.string());

    ui::UISystem interface(engine);
    text::FontLibrary fonts;
    std::unique_ptr<text::FreeTypeTextMetrics> metrics;
    // With fonts, headless layout measures exactly as the window draws.
    if (fonts.LoadDefaults(options.fontPath)) {
        metrics = std::make_unique<text::FreeTypeTextMetrics>(fonts);
        interface.SetTextMetrics(metrics.get());
    }

    std::unique_ptr<window::Window> window;
    if (!options.headless) {
        window::WindowOptions wo;
        wo.fullscreen = options.fullscreen;
        // A scripted run with a screenshot renders as fast as it can.
        wo.vsync = options.screenshot.empty();
        window = window::Window::Open(engine, wo);
        if (!window) engine::Debug::Log("tarnwick: no window, running headless");
    }
    if (!options.screenshot.empty() && !window) {
        engine::Debug::LogError("tarnwick: no window to take the screenshot from");
        return 3;
    }

    sprites::SpriteAtlas spriteAtlas;
    text::GlyphAtlas glyphs;
    render::GlBackend* gl = nullptr;
    std::unique_ptr<render::RenderBackend> backend;
    if (window) {
        if (auto sheet = engine.assets().ReadText("sprites.json"))
            spriteAtlas.BuildFromJsonCached(*sheet, dataFolder / kAtlasCache);
        else
            spriteAtlas.Build({});
        if (auto made = render::GlBackend::Create(window->gles(), spriteAtlas, fonts, glyphs)) {
            gl = made.get();
            window->SetBackend(gl);
            device.SetRendererInfo(gl->deviceName(), gl->shaderLevel());
            backend = std::move(made);
        } else {
            engine::Debug::LogWarning("tarnwick: GL renderer unavailable, drawing nothing");
        }
    }
    // Without a window or GL nothing looks at a frame: the renderer skips its gather.
    if (!backend) backend = std::make_unique<render::HeadlessBackend>();
    render::RenderSystem renderer(std::move(backend));
    engine.AddSubsystem(&renderer);

    std::unique_ptr<audio::AudioBackend> sound;
    if (window) sound = audio::OpenSdlAudioDevice();
    if (!sound) sound = std::make_unique<audio::NullAudioBackend>();
    audio::AudioSystem audioSystem(std::move(sound));
    engine.AddSubsystem(&audioSystem);
    audioSystem.LoadBankAsset(engine.assets());

    // One physics world and one streaming service for the life of the game.
    physics::PhysicsWorld physicsWorld(engine);
    streaming::AssetStreaming streaming(engine);
    engine.AddSubsystem(&streaming);

    engine.AddSubsystem(&serviceQueue);
    // A game without its cars, tracks or style is no game: stop before any scene.
    std::string fatal;
    if (!content::LoadDataAssets(engine, &fatal) && !fatal.empty()) {
        engine::Debug::LogError("tarnwick: cannot start: " + fatal);
        return 2;
    }
    content::RegisterAll(engine);
    engine::Scene* mainScene = engine.LoadScene("MainScene");
    content::ConnectServices(engine, {.notifications = &notifications,
                                      .device = &device,
                                      .gamesService = &gamesService,
                                      .ads = &ads,
                                      .analytics = &analytics,
                                      .advertPanel = &ads,
                                      .banner = &notifications});
    engine.SetActiveScene(mainScene);
    Autopilot autopilot(options.runs);
    if (options.autoplay) autopilot.Prepare(engine);

    // Headless and scripted runs step a fixed frame, so a seed gives the same run every time.
    const bool fixedStep = !window || options.frames > 0 || options.autoplay;
    // With the autopilot, --frames bounds each drive; the autopilot's own waits bound the rest,
    // and a run's way to and from the garage gets as many frames again as a backstop.
    const int64_t driveFrames = options.frames > 0 ? options.frames : Autopilot::kDefaultDriveFrames;
    const int64_t frameLimit = options.autoplay ? AutoplayFrameLimit(driveFrames, options.runs) : options.frames;
    window::FramePacer pacer;
    auto last = std::chrono::steady_clock::now();
    double drawnSeconds = 0.0;
    int64_t frames = 0;
    size_t printed = 0;
    while (!engine.quitRequested() && (frameLimit == 0 || frames < frameLimit)) {
        const auto now = std::chrono::steady_clock::now();
        const float real = std::chrono::duration<float>(now - last).count();
        last = now;
        if (frames > 0) drawnSeconds += real;
        if (gl && !options.screenshot.empty() && frames + 1 == options.frames) gl->RequestCapture();
        engine.Step(fixedStep ? kHeadlessFrame : std::min(real, kLongestFrame));
        ++frames;
        // A played game keeps to the settings' frame rate; fixed-step runs go as fast as they can.
        if (!fixedStep) pacer.Pace(engine::Application::targetFrameRate());
        if (options.autoplay) {
            const bool going = autopilot.AfterFrame(engine, frames - 1, driveFrames);
            // Each run's line as soon as it is back in the garage, so a long series shows progress.
            for (; printed < autopilot.reports().size(); ++printed) {
                std::printf("%s\n", ToJson(autopilot.reports()[printed]).c_str());
                std::fflush(stdout);
            }
            if (!going) break;
        }
    }
    if (gl && !options.screenshot.empty()) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!gl->TakeCapture(rgba, w, h) || !render::WritePng(options.screenshot, rgba, w, h)) {
            engine::Debug::LogError("tarnwick: screenshot not written");
            return 3;
        }
        engine::Debug::Log("tarnwick: screenshot " + options.screenshot.string());
    }
    if (gl && frames > 1) {
        engine::Debug::Log("tarnwick: mean frame " + std::to_string(drawnSeconds / double(frames - 1) * 1000.0) +
                           " ms, " + std::to_string(gl->lastFrame().drawCalls) + " draw calls in the last, " +
                           std::to_string(gl->lastFrame().shadowCasters) + " shadow casters");
    }
    engine.RemoveSubsystem(&audioSystem);
    engine.RemoveSubsystem(&renderer);
    engine.RemoveSubsystem(&streaming);
    engine::Debug::Log("tarnwick: stopped after " + std::to_string(frames) + " frames");
    if (options.autoplay && int(autopilot.reports().size()) < options.runs) {
        if (!autopilot.failed()) {
            engine::Debug::LogError("tarnwick: the autoplay stopped (out of frames or quit) after " +
                                    std::to_string(autopilot.reports().size()) + " of " + std::to_string(options.runs) +
                                    " runs");
        }
        return kAutoplayFailed;
    }
    return 0;
}

}  // namespace app
