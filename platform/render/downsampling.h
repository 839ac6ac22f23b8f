#pragma once
// Frame downsampling: while enabled with a method other than Disabled, the 3D scene is drawn
// into a smaller picture (its sides times the factor) and scaled up to the screen; the interface
// is still drawn at full resolution on top. The static-camera factor applies on frames in which
// the first camera did not move. The first enabled component of the loaded scenes decides.

#include "platform/engine/component.h"

namespace render {

enum class DownsamplingMethod { Disabled, QuadDownsampling };

class Downsampling : public engine::Component {
public:
    static constexpr float kMinFactor = 0.25f;

    DownsamplingMethod method = DownsamplingMethod::Disabled;
    float downsamplingFactor = 1.0f;              // of each side, kMinFactor..1
    float staticCameraDownsamplingFactor = 1.0f;  // the same, while the camera stands still

    // The scale this component asks for: 1 when disabled; a factor outside kMinFactor..1 (or not
    // a number) is held inside it.
    float Scale(bool cameraStatic) const;
    // The scale of the first enabled component; 1 when there is none.
    static float FrameScale(bool cameraStatic);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace render
