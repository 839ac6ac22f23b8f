/*
 * Stores a material's values and keywords and raises a version number with each change made
 * through these methods, so a reader can compare versions instead of contents. The public fields,
 * such as the render queue, are plain data: writing them directly leaves the version as it was.
 */
#include "platform/render/material.h"

#include <algorithm>

namespace render {

Material::Material(std::string shader, std::string materialName)
    : name(std::move(materialName)), shaderName(std::move(shader)) {}

int Material::kColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}

int Material::kMainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

void Material::SetFloat(int id, float value) {
    properties_.SetFloat(id, value);
    ++version_;
}

void Material::SetColor(int id, engine::Color value) {
    properties_.SetColor(id, value);
    ++version_;
}

void Material::SetVector(int id, glm::vec4 value) {
    properties_.SetVector(id, value);
    ++version_;
}

void Material::SetTexture(int id, std::shared_ptr<Texture2D> texture) {
    properties_.SetTexture(id, std::move(texture));
    ++version_;
}

// A keyword already present is not added again and leaves the version alone, so the list holds no
// duplicates.
void Material::EnableKeyword(std::string_view keyword) {
    if (IsKeywordEnabled(keyword)) return;
    keywords_.emplace_back(keyword);
    ++version_;
}

void Material::DisableKeyword(std::string_view keyword) {
    if (std::erase_if(keywords_, [&](const std::string& k) { return k == keyword; }) > 0) ++version_;
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// Copying from itself changes nothing, so it returns before the version rises.
void Material::CopyPropertiesFrom(const Material& other) {
    if (this == &other) return;
    properties_ = other.properties_;
    keywords_ = other.keywords_;
    enableInstancing = other.enableInstancing;
    renderQueue = other.renderQueue;
    ++version_;
}

}  // namespace render
