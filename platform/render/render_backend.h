#pragma once
// The boundary between the scene and whatever draws it. Each frame the render system gathers
// what is to be seen into a `RenderFrame` and hands it to the backend: the null backend counts
// it (headless runs and tests), the GL backend draws it. Pointers in a frame are valid only
// during Submit.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"

namespace render {

class Camera;
class Light;
class Material;
class MaterialPropertyBlock;
class Mesh;
class ParticleSystem;
class PropertySheet;
class Renderer;
struct RenderSettings;

// Materials without a queue of their own draw as opaque; from this queue on they are
// transparent and drawn back to front.
constexpr int kOpaqueQueue = 2000;
constexpr int kTransparentQueue = 3000;
constexpr int kFirstTransparentQueue = 2501;
// The most instances one instanced draw takes.
constexpr int kMaxInstancesPerDraw = 1023;

struct CameraView {
    const Camera* camera = nullptr;
    glm::mat4 view{1.0f};        // world to camera, left-handed
    glm::mat4 projection{1.0f};  // camera to clip, left-handed
    engine::Color clearColor;    // the sky or the camera's background, by its clear flags
};

// What a draw puts down: a renderer's sub-mesh, a world text's glyphs or a world sprite.
enum class DrawKind { Mesh, Text, Sprite };

// Stencil masking, from a material's "_Stencil" (the reference, 1 to 255; 0 or absent: none) and
// its keyword "_STENCIL_WRITE": a writer puts its reference into the stencil buffer wherever it
// draws; any other draw with a reference draws only where the buffer already holds it. The
// buffer is cleared with each camera's depth, so masks never reach into the next frame.
enum class StencilMode { None, Write, Test };
struct StencilUse {
    int ref = 0;
    StencilMode mode = StencilMode::None;
    friend bool operator==(const StencilUse&, const StencilUse&) = default;
};

// One sub-mesh of one renderer (or one world text or sprite, whose mesh is null), seen by one
// camera.
struct MeshDraw {
    int cameraIndex = 0;
    const Renderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    const MaterialPropertyBlock* block = nullptr;  // null when the renderer has none
    glm::mat4 localToWorld{1.0f};
    bool shadowsOnly = false;
    int queue = kOpaqueQueue;
    float distance = 0.0f;  // from the camera, metres
    DrawKind kind = DrawKind::Mesh;
    StencilUse stencil;
    // The queue the draw is ordered by: its own, except that a stencil test waits for the latest
    // writer of its reference (so a card's content always follows its card face).
    int orderQueue = kOpaqueQueue;
};

// One instanced draw asked for this frame; every camera draws it.
struct InstancedDraw {
    const Mesh* mesh = nullptr;
    int subMesh = 0;
    const Material* material = nullptr;
    std::span<const glm::mat4> matrices;
    const MaterialPropertyBlock* block = nullptr;
};

struct RenderFrame {
    uint64_t frameCount = 0;
    std::vector<CameraView> cameras;  // lowest depth first
    // By camera, then order queue (whether opaque or see-through), writers of a stencil before
    // the rest of their queue, then order within the queue.
    std::vector<MeshDraw> draws;
    std::vector<InstancedDraw> instanced;
    std::vector<const ParticleSystem*> particleSystems;  // those with live particles
    std::vector<const Light*> lights;
    const RenderSettings* settings = nullptr;
    const PropertySheet* globals = nullptr;
    std::span<const std::string> globalKeywords;
    float sceneScale = 1.0f;  // of each side of the 3D scene's picture; the interface stays at 1
    bool shadows = false;     // whether the sun casts shadows this frame (quality allowing)

    void Clear() {
        cameras.clear();
        draws.clear();
        instanced.clear();
        particleSystems.clear();
        lights.clear();
        sceneScale = 1.0f;
        shadows = false;
    }
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual bool SupportsInstancing() const = 0;
    // False for a backend that does nothing with a frame: the render system then gathers none
    // and hands it nothing, and no renderer counts as seen.
    virtual bool WantsFrames() const { return true; }
    // Whether the sprite atlas the backend draws with holds `name`; world sprites of other names
    // are logged and not drawn. A backend without an atlas takes every name.
    virtual bool HasSprite(std::string_view) const { return true; }
    virtual void Submit(const RenderFrame& frame) = 0;
};

}  // namespace render
