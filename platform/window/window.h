#pragma once
// The game's window: an SDL2 window with a GL context (3.3 core, else ES 3.0), resizable, with
// a fullscreen toggle (F11 or Alt+Enter). As an engine subsystem it pumps the window's events
// in the input phase — mouse and touches into the interface's pointer model, keys into its key
// state, focus and minimising into the engine's focus and pause callbacks, closing into a quit —
// and shows the drawn frame at the end of each frame.
//
// Screen points handed to the interface are drawable pixels with the origin at the lower left,
// whatever the window's own coordinates are.

#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace render {
class GlBackend;
}

namespace window {

struct WindowOptions {
    std::string title = "Tarnwick";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool vsync = true;
};

// Whether a display server is named in the environment (X11 or Wayland).
bool DisplayAvailable();

class Window final : public engine::Subsystem {
public:
    // Opens the window and makes its GL context current; registers with `engine`. Null with one
    // log line when there is no display or no usable GL.
    static std::unique_ptr<Window> Open(engine::Engine& engine, const WindowOptions& options);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Whether the context is OpenGL ES (the shaders need to know).
    bool gles() const;
    int drawableWidth() const;
    int drawableHeight() const;
    bool fullscreen() const;
    void SetFullscreen(bool on);

    // The backend whose viewport follows the window's size; not owned.
    void SetBackend(render::GlBackend* backend);

    void PollInput() override;
    void EndFrame() override;

private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    void Resized();
    std::unique_ptr<Impl> impl_;
};

}  // namespace window
