/*
 * Stores typed values in a flat list searched by id, with at most one entry per id. Writes go
 * through Slot, which finds or adds the entry and fixes its type. Reads go through Find, and the
 * typed getters give the fallback, null or an empty span when the type does not match.
 */
#include "platform/render/shader_properties.h"

#include <algorithm>

namespace render {

ShaderPropertyValue& PropertySheet::Slot(int id, PropertyType type) {
    for (ShaderPropertyValue& v : values_) {
        if (v.id != id) continue;
        if (v.type != type) {
            // A change of type wipes what the old one left, so an entry that is now a float does
            // not keep a texture alive. With the type unchanged, the array stays and its capacity
            // can be reused.
            v.type = type;
            v.texture.reset();
            v.array.clear();
            v.value = glm::vec4(0.0f);
        }
        return v;
    }
    // Adding an entry may move the list, so references from Slot and pointers from Find must not
    // be held across a new id.
    ShaderPropertyValue& v = values_.emplace_back();
    v.id = id;
    v.type = type;
    return v;
}

void PropertySheet::SetFloat(int id, float value) { Slot(id, PropertyType::Float).value = glm::vec4(value, 0, 0, 0); }

void PropertySheet::SetVector(int id, glm::vec4 value) { Slot(id, PropertyType::Vector).value = value; }

void PropertySheet::SetTexture(int id, std::shared_ptr<Texture2D> texture) {
    Slot(id, PropertyType::Texture).texture = std::move(texture);
}

void PropertySheet::SetVectorArray(int id, std::span<const glm::vec4> values) {
    ShaderPropertyValue& v = Slot(id, PropertyType::VectorArray);
    v.array.assign(values.begin(), values.end());
}

const ShaderPropertyValue* PropertySheet::Find(int id) const {
    for (const ShaderPropertyValue& v : values_) {
        if (v.id == id) return &v;
    }
    return nullptr;
}

float PropertySheet::GetFloat(int id, float fallback) const {
    const ShaderPropertyValue* v = Find(id);
    return v && v->type == PropertyType::Float ? v->value.x : fallback;
}

glm::vec4 PropertySheet::GetVector(int id, glm::vec4 fallback) const {
    const ShaderPropertyValue* v = Find(id);
    return v && v->type == PropertyType::Vector ? v->value : fallback;
}

engine::Color PropertySheet::GetColor(int id, engine::Color fallback) const {
    const ShaderPropertyValue* v = Find(id);
    if (!v || v->type != PropertyType::Vector) return fallback;
    return {v->value.r, v->value.g, v->value.b, v->value.a};
}

std::shared_ptr<Texture2D> PropertySheet::GetTexture(int id) const {
    const ShaderPropertyValue* v = Find(id);
    return v && v->type == PropertyType::Texture ? v->texture : nullptr;
}

std::span<const glm::vec4> PropertySheet::GetVectorArray(int id) const {
    const ShaderPropertyValue* v = Find(id);
    if (!v || v->type != PropertyType::VectorArray) return {};
    // A view of the entry's own storage, not a copy; it must not be used after the entry is
    // rewritten or cleared.
    return v->array;
}

void PropertySheet::Merge(const PropertySheet& other) {
    for (const ShaderPropertyValue& v : other.values_) {
        // The type comes from other too: a float here becomes a texture if other holds one under
        // that id. Ids that other lacks keep their values.
        ShaderPropertyValue& slot = Slot(v.id, v.type);
        slot.value = v.value;
        slot.texture = v.texture;
        slot.array = v.array;
    }
}

}  // namespace render
