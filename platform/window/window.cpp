/*
 * Opens an SDL window with a desktop GL or GL ES context, registers it with the engine as a
 * subsystem, and feeds SDL's events to the engine and the interface. PollInput drains the event
 * queue, turning window events into engine calls and keys, mouse and touches into injected input.
 * Each size change goes through Resized, which stores the drawable size and passes it to the
 * screen, the interface and the backend. Pointer positions are scaled with that stored size, so it
 * has to be current before they are converted.
 */
#include "platform/window/window.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/engine/log.h"
#include "platform/render/gl/gl_backend.h"
#include "platform/render/render_settings.h"
#include "platform/ui/ui_system.h"

namespace window {
namespace {

// Scancodes name key positions, not letters, so W, A, S and D stay in the same place on any
// keyboard layout. Keys without a mapping give nullopt and are not passed on.
std::optional<ui::KeyCode> MapKey(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_AC_BACK: return ui::KeyCode::Escape;
        case SDL_SCANCODE_RETURN: return ui::KeyCode::Return;
        case SDL_SCANCODE_SPACE: return ui::KeyCode::Space;
        case SDL_SCANCODE_LEFT: return ui::KeyCode::LeftArrow;
        case SDL_SCANCODE_RIGHT: return ui::KeyCode::RightArrow;
        case SDL_SCANCODE_UP: return ui::KeyCode::UpArrow;
        case SDL_SCANCODE_DOWN: return ui::KeyCode::DownArrow;
        case SDL_SCANCODE_W: return ui::KeyCode::W;
        case SDL_SCANCODE_A: return ui::KeyCode::A;
        case SDL_SCANCODE_S: return ui::KeyCode::S;
        case SDL_SCANCODE_D: return ui::KeyCode::D;
        default: return std::nullopt;
    }
}

}  // namespace

// A variable that is set but empty counts as no display.
bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Owns the SDL window and GL context; the engine and backend are plain pointers that it does not
// delete.
struct Window::Impl {
    engine::Engine* engine = nullptr;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = false;
    bool fullscreen = false;
    int width = 1, height = 1;  // drawable pixels
    render::GlBackend* backend = nullptr;
    std::vector<SDL_FingerID> fingers;  // index = pointer id of the touch

    // Also runs when Open gives up partway, hence the null checks. The context goes before its
    // window, and both before the video subsystem. An Impl is made only after that subsystem has
    // started, so the quit here matches one successful start.
    ~Impl() {
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last SDL part to go shuts SDL down, which also lets go of its D-Bus connection.
        if (SDL_WasInit(0) == 0) SDL_Quit();
    }

    // Gives a touch a small pointer id that stays the same until it lifts. Freed entries are
    // marked −1 and reused instead of erased, since erasing would shift the ids of fingers still
    // down: if fingers 7 and 9 hold ids 0 and 1 and 7 lifts, 9 keeps 1 and the next finger gets 0.
    // Without `add`, an unknown finger gives −2.
    int FingerId(SDL_FingerID finger, bool add) {
        for (size_t i = 0; i < fingers.size(); ++i) {
            if (fingers[i] == finger) return int(i);
        }
        if (!add) return -2;
        for (size_t i = 0; i < fingers.size(); ++i) {
            if (fingers[i] == SDL_FingerID(-1)) {
                fingers[i] = finger;
                return int(i);
            }
        }
        fingers.push_back(finger);
        return int(fingers.size() - 1);
    }

    // Window coordinates (top-left origin) to drawable pixels, bottom-left origin.
    glm::vec2 ToScreen(float x, float y) const {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        const float sx = float(width) / float(std::max(ww, 1));
        const float sy = float(height) / float(std::max(wh, 1));
        // For an 800 by 600 window with a 1600 by 1200 drawable, (100, 50) becomes (200, 1100).
        return {x * sx, float(height) - y * sy};
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Unregisters before impl_ is destroyed, so the engine is never left holding a dead window. The
// engine must therefore outlive the window.
Window::~Window() {
    if (impl_->engine) impl_->engine->RemoveSubsystem(this);
}

std::unique_ptr<Window> Window::Open(engine::Engine& engine, const WindowOptions& options) {
    if (!DisplayAvailable()) {
        engine::Debug::Log("window: no display");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        engine::Debug::LogWarning(std::string("window: SDL video did not start: ") + SDL_GetError());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->engine = &engine;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // SDL reads these attributes when the window and context are created, so they have to be set
    // before the attempts below.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // masked draws (a card keeps its content inside it)
    // Desktop GL 3.3 core first, then GL ES 3.0 (phones and some small boards).
    struct Attempt {
        int profile, major, minor;
        bool gles;
    };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    for (const Attempt& a : attempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(options.width, 64), std::max(options.height, 64), flags);
        if (!impl->window) break;
        impl->context = SDL_GL_CreateContext(impl->window);
        if (impl->context) {
            impl->gles = a.gles;
            break;
        }
        // The window was created for the attributes of this attempt, so the next profile starts
        // with a new one.
        SDL_DestroyWindow(impl->window);
        impl->window = nullptr;
    }
    // Returning from here destroys impl, which undoes whatever was created and stops the video
    // subsystem.
    if (!impl->window || !impl->context) {
        engine::Debug::LogWarning(std::string("window: no GL 3.3 or GL ES 3.0 context: ") + SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    impl->fullscreen = options.fullscreen;
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    // Replaces the initial 1 by 1 size with the real one before the engine gets the window.
    w->Resized();
    engine.AddSubsystem(w.get());
    return w;
}

bool Window::gles() const { return impl_->gles; }
int Window::drawableWidth() const { return impl_->width; }
int Window::drawableHeight() const { return impl_->height; }
bool Window::fullscreen() const { return impl_->fullscreen; }

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        engine::Debug::LogWarning(std::string("window: fullscreen toggle failed: ") + SDL_GetError());
        // The flag keeps its old value on failure, so the next toggle asks for the same change
        // again.
        return;
    }
    impl_->fullscreen = on;
    Resized();
}

void Window::SetBackend(render::GlBackend* backend) {
    impl_->backend = backend;
    // Gives a newly set backend its viewport at once, without waiting for a size change.
    Resized();
}

void Window::Resized() {
    // The drawable is measured in pixels and can be larger than the window's own size on
    // high-density displays.
    SDL_GL_GetDrawableSize(impl_->window, &impl_->width, &impl_->height);
    // At least 1 by 1, so a zero size never reaches the screen, the interface or the viewport.
    impl_->width = std::max(impl_->width, 1);
    impl_->height = std::max(impl_->height, 1);
    render::Screen::SetResolution(impl_->width, impl_->height);
    if (ui::UISystem* system = ui::UISystem::Current())
        system->SetScreenSize({float(impl_->width), float(impl_->height)});
    if (impl_->backend) impl_->backend->SetViewport(impl_->width, impl_->height);
}

// Empties the whole queue each call. Without an interface, key and pointer events are dropped,
// while quit, focus, pause and the fullscreen keys still work.
void Window::PollInput() {
    Impl& m = *impl_;
    ui::UISystem* system = ui::UISystem::Current();
    // The interface may have been created after the window; keep its size in step.
    if (system && system->screenSize() != glm::vec2(float(m.width), float(m.height))) Resized();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: m.engine->RequestQuit(); break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED: Resized(); break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: m.engine->SetFocus(true); break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: m.engine->SetFocus(false); break;
                    case SDL_WINDOWEVENT_MINIMIZED: m.engine->SetPaused(true); break;
                    case SDL_WINDOWEVENT_RESTORED: m.engine->SetPaused(false); break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                // Ignoring repeats makes a held F11 or Alt+Return toggle once. The break keeps
                // this key press from also reaching the interface.
                if (down && !e.key.repeat &&
                    (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                     (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                    SetFullscreen(!m.fullscreen);
                    break;
                }
                // A held key reaches the interface as a single press, not as a stream of them.
                if (e.key.repeat || !system) break;
                if (auto key = MapKey(e.key.keysym.scancode)) {
                    if (down)
                        system->InjectKeyDown(*key);
                    else
                        system->InjectKeyUp(*key);
                }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events; SDL's mouse copies of them are skipped.
                if (!system || e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    system->InjectPointerDown(m.ToScreen(float(e.button.x), float(e.button.y)));
                } else {
                    system->InjectPointerUp(m.ToScreen(float(e.button.x), float(e.button.y)));
                }
                break;
            case SDL_MOUSEMOTION:
                if (!system || e.motion.which == SDL_TOUCH_MOUSEID) break;
                system->InjectPointerMove(m.ToScreen(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (!system) break;
                // SDL gives finger positions as fractions from the top left: (0.25, 0.25) on a
                // 1600 by 1200 drawable becomes (400, 900).
                const glm::vec2 p{e.tfinger.x * float(m.width), (1.0f - e.tfinger.y) * float(m.height)};
                const int id = m.FingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                // A move or lift of a finger whose press was not recorded here has no pointer id
                // and is dropped.
                if (id < 0) break;
                if (e.type == SDL_FINGERDOWN) {
                    system->InjectPointerDown(p, id);
                } else if (e.type == SDL_FINGERMOTION) {
                    system->InjectPointerMove(p, id);
                } else {
                    system->InjectPointerUp(p, id);
                    // Frees the id only after the lift has been sent with it.
                    m.fingers[size_t(id)] = SDL_FingerID(-1);
                }
                break;
            }
            default: break;
        }
    }
}

// Shows the finished back buffer; with vsync on, this can block until the display refreshes.
void Window::EndFrame() { SDL_GL_SwapWindow(impl_->window); }

}  // namespace window
