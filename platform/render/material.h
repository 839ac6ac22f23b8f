#pragma once
// Materials: a shader name, named values and keywords. A material is an asset that many renderers
// may share (the car paint is recoloured on every car at once through the shared material); a
// renderer's `material()` gives it a copy of its own the first time it is asked, so changing
// that copy touches one object only. `MaterialPropertyBlock` carries values for one draw without
// touching the material at all.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/render/shader.h"
#include "platform/render/shader_properties.h"
#include "platform/render/texture.h"

namespace render {

class Material {
public:
    explicit Material(std::string shader, std::string materialName = {});
    // A copy is a new material with the same shader, values and keywords.
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    std::string name;
    std::string shaderName;
    // Drawn with instancing (grass); instanced draws of a material without it are refused.
    bool enableInstancing = false;
    // Lower queues draw first; -1 uses the shader's own order (opaque before transparent).
    int renderQueue = -1;

    bool HasProperty(std::string_view property) const { return HasProperty(Shader::PropertyToID(property)); }
    bool HasProperty(int id) const { return properties_.Has(id); }

    void SetFloat(std::string_view property, float value) { SetFloat(Shader::PropertyToID(property), value); }
    void SetFloat(int id, float value);
    float GetFloat(std::string_view property) const { return GetFloat(Shader::PropertyToID(property)); }
    float GetFloat(int id) const { return properties_.GetFloat(id); }

    void SetColor(std::string_view property, engine::Color value) { SetColor(Shader::PropertyToID(property), value); }
    void SetColor(int id, engine::Color value);
    engine::Color GetColor(std::string_view property) const { return GetColor(Shader::PropertyToID(property)); }
    engine::Color GetColor(int id) const { return properties_.GetColor(id); }

    void SetVector(std::string_view property, glm::vec4 value) { SetVector(Shader::PropertyToID(property), value); }
    void SetVector(int id, glm::vec4 value);
    glm::vec4 GetVector(std::string_view property) const { return GetVector(Shader::PropertyToID(property)); }
    glm::vec4 GetVector(int id) const { return properties_.GetVector(id); }

    void SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture) {
        SetTexture(Shader::PropertyToID(property), std::move(texture));
    }
    void SetTexture(int id, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(std::string_view property) const {
        return GetTexture(Shader::PropertyToID(property));
    }
    std::shared_ptr<Texture2D> GetTexture(int id) const { return properties_.GetTexture(id); }

    // "_Color" and "_MainTex", the names most shaders use for tint and picture.
    engine::Color color() const { return GetColor(kColorId()); }
    void SetColor(engine::Color value) { SetColor(kColorId(), value); }
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTexId()); }
    void SetMainTexture(std::shared_ptr<Texture2D> texture) { SetTexture(kMainTexId(), std::move(texture)); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& shaderKeywords() const { return keywords_; }

    // Takes every value and keyword of `other`; keeps this material's name and shader.
    void CopyPropertiesFrom(const Material& other);

    const PropertySheet& properties() const { return properties_; }
    uint64_t version() const { return version_; }

private:
    static int kColorId();
    static int kMainTexId();

    PropertySheet properties_;
    std::vector<std::string> keywords_;
    uint64_t version_ = 1;
};

// Values for one renderer's draws (or one instanced draw) laid over its material's.
class MaterialPropertyBlock {
public:
    void SetFloat(std::string_view property, float value) { sheet_.SetFloat(Shader::PropertyToID(property), value); }
    void SetFloat(int id, float value) { sheet_.SetFloat(id, value); }
    void SetColor(std::string_view property, engine::Color value) {
        sheet_.SetColor(Shader::PropertyToID(property), value);
    }
    void SetColor(int id, engine::Color value) { sheet_.SetColor(id, value); }
    void SetVector(std::string_view property, glm::vec4 value) {
        sheet_.SetVector(Shader::PropertyToID(property), value);
    }
    void SetVector(int id, glm::vec4 value) { sheet_.SetVector(id, value); }
    void SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture) {
        sheet_.SetTexture(Shader::PropertyToID(property), std::move(texture));
    }
    void SetTexture(int id, std::shared_ptr<Texture2D> texture) { sheet_.SetTexture(id, std::move(texture)); }
    // Per-instance values of an instanced draw ("_Color" of each grass blade).
    void SetVectorArray(std::string_view property, std::span<const glm::vec4> values) {
        sheet_.SetVectorArray(Shader::PropertyToID(property), values);
    }
    void SetVectorArray(int id, std::span<const glm::vec4> values) { sheet_.SetVectorArray(id, values); }

    float GetFloat(std::string_view property) const { return sheet_.GetFloat(Shader::PropertyToID(property)); }
    engine::Color GetColor(std::string_view property) const { return sheet_.GetColor(Shader::PropertyToID(property)); }
    glm::vec4 GetVector(std::string_view property) const { return sheet_.GetVector(Shader::PropertyToID(property)); }
    std::shared_ptr<Texture2D> GetTexture(std::string_view property) const {
        return sheet_.GetTexture(Shader::PropertyToID(property));
    }
    std::span<const glm::vec4> GetVectorArray(std::string_view property) const {
        return sheet_.GetVectorArray(Shader::PropertyToID(property));
    }

    bool isEmpty() const { return sheet_.empty(); }
    void Clear() { sheet_.Clear(); }
    const PropertySheet& properties() const { return sheet_; }

private:
    PropertySheet sheet_;
};

}  // namespace render
