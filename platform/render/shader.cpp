/*
 * Interns property names into ids and stores the global shader values and keywords. Names live in
 * one table for the whole process, while values and keywords belong to whichever engine is current
 * at the moment of the call. An id taken under one engine therefore serves under the next, but a
 * value set there does not carry over. The value setters and getters pass straight through to that
 * state's PropertySheet.
 */
#include "platform/render/shader.h"

#include <algorithm>
#include <unordered_map>

#include "platform/engine/engine.h"

namespace render {

namespace {

// The two members are inverses: ids maps a name to its index in names.
struct PropertyNames {
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names{std::string()};  // id 0 is never handed out
};

PropertyNames& Names() {
    static PropertyNames names;
    return names;
}

struct GlobalShaderState {
    PropertySheet values;
    std::vector<std::string> keywords;
};

GlobalShaderState& Globals() {
    if (engine::Engine* engine = engine::Engine::Current()) return engine->StaticState<GlobalShaderState>();
    // Without an engine (a tool converting assets) the values still have somewhere to go.
    static GlobalShaderState detached;
    return detached;
}

}  // namespace

int Shader::PropertyToID(std::string_view name) {
    PropertyNames& n = Names();
    std::string key(name);
    if (auto it = n.ids.find(key); it != n.ids.end()) return it->second;
    // The next free index, read before the push: with just the placeholder at 0, the first name
    // gets 1 and the second gets 2.
    const int id = int(n.names.size());
    n.names.push_back(key);
    n.ids.emplace(std::move(key), id);
    return id;
}

// The returned reference points into the table, so use or copy it before another new name is
// interned.
const std::string& Shader::IDToName(int id) {
    const PropertyNames& n = Names();
    if (id <= 0 || id >= int(n.names.size())) return n.names.front();
    return n.names[size_t(id)];
}

void Shader::SetGlobalFloat(int id, float value) { Globals().values.SetFloat(id, value); }
void Shader::SetGlobalVector(int id, glm::vec4 value) { Globals().values.SetVector(id, value); }
void Shader::SetGlobalColor(int id, engine::Color value) { Globals().values.SetColor(id, value); }
void Shader::SetGlobalTexture(int id, std::shared_ptr<Texture2D> texture) {
    Globals().values.SetTexture(id, std::move(texture));
}

float Shader::GetGlobalFloat(int id) { return Globals().values.GetFloat(id); }
glm::vec4 Shader::GetGlobalVector(int id) { return Globals().values.GetVector(id); }
engine::Color Shader::GetGlobalColor(int id) { return Globals().values.GetColor(id); }
std::shared_ptr<Texture2D> Shader::GetGlobalTexture(int id) { return Globals().values.GetTexture(id); }

void Shader::EnableKeyword(std::string_view keyword) {
    auto& k = Globals().keywords;
    // The list is kept free of duplicates, so one DisableKeyword undoes repeated enabling.
    if (std::find(k.begin(), k.end(), keyword) == k.end()) k.emplace_back(keyword);
}

void Shader::DisableKeyword(std::string_view keyword) {
    auto& k = Globals().keywords;
    std::erase_if(k, [&](const std::string& s) { return s == keyword; });
}

bool Shader::IsKeywordEnabled(std::string_view keyword) {
    const auto& k = Globals().keywords;
    return std::find(k.begin(), k.end(), keyword) != k.end();
}

const PropertySheet& Shader::globals() { return Globals().values; }
const std::vector<std::string>& Shader::globalKeywords() { return Globals().keywords; }

}  // namespace render
