#pragma once
// Named shader values — floats, colours, vectors, textures and vector arrays — as materials,
// per-draw property blocks and the global shader state hold them. Names are interned once into
// ids (`Shader::PropertyToID`) so that game code can look them up by number every frame.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/color.h"
#include "platform/render/texture.h"

namespace render {

enum class PropertyType { Float, Vector, Texture, VectorArray };

struct ShaderPropertyValue {
    int id = 0;
    PropertyType type = PropertyType::Float;
    glm::vec4 value{0.0f};  // a float in x; a colour as (r, g, b, a)
    std::shared_ptr<Texture2D> texture;
    std::vector<glm::vec4> array;
};

// A small flat list of values by property id. Setting a value that is already there reuses its
// slot, so a per-frame update does not allocate. Colours and vectors share one kind: a colour
// set under a name reads back as a vector and the other way round.
class PropertySheet {
public:
    void SetFloat(int id, float value);
    void SetVector(int id, glm::vec4 value);
    void SetColor(int id, engine::Color value) { SetVector(id, {value.r, value.g, value.b, value.a}); }
    void SetTexture(int id, std::shared_ptr<Texture2D> texture);
    void SetVectorArray(int id, std::span<const glm::vec4> values);

    const ShaderPropertyValue* Find(int id) const;
    bool Has(int id) const { return Find(id) != nullptr; }
    // The value, or `fallback` when the id holds nothing or a value of another kind.
    float GetFloat(int id, float fallback = 0.0f) const;
    glm::vec4 GetVector(int id, glm::vec4 fallback = glm::vec4(0.0f)) const;
    engine::Color GetColor(int id, engine::Color fallback = engine::Color::Clear()) const;
    std::shared_ptr<Texture2D> GetTexture(int id) const;
    std::span<const glm::vec4> GetVectorArray(int id) const;

    std::span<const ShaderPropertyValue> values() const { return values_; }
    bool empty() const { return values_.empty(); }
    void Clear() { values_.clear(); }
    // Copies every value of `other` over this sheet's values of the same id.
    void Merge(const PropertySheet& other);

private:
    ShaderPropertyValue& Slot(int id, PropertyType type);
    std::vector<ShaderPropertyValue> values_;
};

}  // namespace render
