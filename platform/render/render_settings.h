#pragma once
// The scene-wide look: fog, ambient light, the sun and the sky, plus the size of the screen that
// cameras map onto. Both belong to the current engine (a fresh engine starts with the defaults
// below); the track's style pushes into them and a drawing backend reads them every frame.

#include <memory>

#include "platform/engine/color.h"
#include "platform/engine/object.h"

namespace render {

class Light;
class Material;

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };

struct RenderSettings {
    bool fog = false;
    FogMode fogMode = FogMode::ExponentialSquared;
    engine::Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;       // exponential modes, per metre
    float fogStartDistance = 0.0f;  // linear mode, metres from the camera
    float fogEndDistance = 300.0f;
    engine::Color ambientLight{0.212f, 0.227f, 0.259f, 1.0f};
    float ambientIntensity = 1.0f;
    engine::Ref<Light> sun;                             // the directional light that the style turns and colours
    std::shared_ptr<Material> skybox;                   // drawn behind everything when a camera clears to the sky
    engine::Color skyColor{0.49f, 0.68f, 0.86f, 1.0f};  // what shows where there is no sky material

    // How much of a surface `distance` metres away still shows through the fog: 1 clear, 0 fully
    // fogged. 1 while fog is off. A linear fog whose end is not past its start fogs everything
    // from the end on.
    float FogVisibility(float distance) const;

    static RenderSettings& Current();
};

// How much shadow the renderer draws: none, hard-edged only (one unfiltered shadow map from the
// sun), or all it can. This renderer has only hard shadows, so HardOnly and All look the same.
enum class ShadowQuality { Disable, HardOnly, All };

struct QualitySettings {
    ShadowQuality shadows = ShadowQuality::All;

    static QualitySettings& Current();
};

// The size in pixels that screen points refer to; 1280 x 720 until a window says otherwise.
struct Screen {
    static int width();
    static int height();
    // Sizes below 1 are raised to 1.
    static void SetResolution(int width, int height);
};

}  // namespace render
