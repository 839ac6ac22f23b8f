#pragma once
// Data assets: the typed, read-only records an editor would have made (car table, track table,
// loot tables, style, ...), loaded from the JSON files under the assets folder at start-up and
// found by type.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class DataAsset {
public:
    virtual ~DataAsset() = default;
    std::string name;
};

class AssetDatabase {
public:
    // The folder that relative asset paths are read from.
    void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& root() const { return root_; }

    // The text of an asset file given relative to the root. Absolute paths and paths that climb
    // out of the root are refused (nullopt, with a warning), as is a missing file.
    std::optional<std::string> ReadText(std::string_view relativePath) const;

    template <class T>
    T& Add(std::unique_ptr<T> asset);
    template <class T>
    T* Find() const;
    template <class T>
    T* FindByName(std::string_view name) const;
    template <class T>
    std::vector<T*> FindAll() const;
    size_t Count() const { return assets_.size(); }
    void Clear() { assets_.clear(); }

private:
    std::filesystem::path root_;
    std::vector<std::unique_ptr<DataAsset>> assets_;
};

template <class T>
T& AssetDatabase::Add(std::unique_ptr<T> asset) {
    T& ref = *asset;
    assets_.push_back(std::move(asset));
    return ref;
}

template <class T>
T* AssetDatabase::Find() const {
    for (const auto& a : assets_) {
        if (auto* t = dynamic_cast<T*>(a.get())) return t;
    }
    return nullptr;
}

template <class T>
T* AssetDatabase::FindByName(std::string_view name) const {
    for (const auto& a : assets_) {
        if (auto* t = dynamic_cast<T*>(a.get()); t && a->name == name) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> AssetDatabase::FindAll() const {
    std::vector<T*> found;
    for (const auto& a : assets_) {
        if (auto* t = dynamic_cast<T*>(a.get())) found.push_back(t);
    }
    return found;
}

}  // namespace engine
