#pragma once
// Shader names and the values every shader sees. Property names are interned into ids that stay
// fixed for the life of the process. Global values and keywords (the track's fog and tint, the
// garage's tint fade) belong to the current engine, so each engine — each test — starts clean.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/render/shader_properties.h"
#include "platform/render/texture.h"

namespace render {

class Shader {
public:
    // The same id for the same name, every time; never 0.
    static int PropertyToID(std::string_view name);
    // The name an id was made from; empty for an id never handed out.
    static const std::string& IDToName(int id);

    static void SetGlobalFloat(std::string_view name, float value) { SetGlobalFloat(PropertyToID(name), value); }
    static void SetGlobalFloat(int id, float value);
    static void SetGlobalVector(std::string_view name, glm::vec4 value) { SetGlobalVector(PropertyToID(name), value); }
    static void SetGlobalVector(int id, glm::vec4 value);
    static void SetGlobalColor(std::string_view name, engine::Color value) {
        SetGlobalColor(PropertyToID(name), value);
    }
    static void SetGlobalColor(int id, engine::Color value);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
        SetGlobalTexture(PropertyToID(name), std::move(texture));
    }
    static void SetGlobalTexture(int id, std::shared_ptr<Texture2D> texture);

    static float GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }
    static float GetGlobalFloat(int id);
    static glm::vec4 GetGlobalVector(std::string_view name) { return GetGlobalVector(PropertyToID(name)); }
    static glm::vec4 GetGlobalVector(int id);
    static engine::Color GetGlobalColor(std::string_view name) { return GetGlobalColor(PropertyToID(name)); }
    static engine::Color GetGlobalColor(int id);
    static std::shared_ptr<Texture2D> GetGlobalTexture(std::string_view name) {
        return GetGlobalTexture(PropertyToID(name));
    }
    static std::shared_ptr<Texture2D> GetGlobalTexture(int id);

    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

    // Everything set globally, for a drawing backend.
    static const PropertySheet& globals();
    static const std::vector<std::string>& globalKeywords();
};

}  // namespace render
