#pragma once
// What the renderer draws this frame: every renderer, camera, light and particle system whose
// component is enabled on an active object, in the order they were enabled. Components enter on
// OnEnable and leave on OnDisable (which the engine always runs before a destroy), so the lists
// never hold a dead component. One registry per engine.

#include <algorithm>
#include <vector>

namespace render {

class Camera;
class Light;
class ParticleSystem;
class Renderer;

struct RenderRegistry {
    std::vector<Renderer*> renderers;
    std::vector<Camera*> cameras;
    std::vector<Light*> lights;
    std::vector<ParticleSystem*> particleSystems;

    // The current engine's registry; null without an engine.
    static RenderRegistry* Current();

    template <class T>
    static void Enlist(std::vector<T*>& list, T* item) {
        if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
    }
    template <class T>
    static void Delist(std::vector<T*>& list, T* item) {
        std::erase(list, item);
    }
};

}  // namespace render
