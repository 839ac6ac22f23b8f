#pragma once
// A dictionary that is saved as two parallel lists, {"keyData": [...], "valueData": [...]}.
// Entries keep the order they were added in, so a dictionary written twice gives the same text.
// Reading tolerates lists of unequal length (the surplus is ignored) and repeated keys (the
// last one wins).

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

template <class K, class V>
class SerializedDictionary {
public:
    using Entry = std::pair<K, V>;

    std::vector<K> keyData;
    std::vector<V> valueData;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    bool ContainsKey(const K& key) const { return index_.count(key) > 0; }
    V* Find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool TryGetValue(const K& key, V& out) const {
        const V* v = Find(key);
        if (v) out = *v;
        return v != nullptr;
    }
    // The entry for `key`, made with a default value when missing.
    V& operator[](const K& key) {
        if (V* v = Find(key)) return *v;
        index_[key] = entries_.size();
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    // Adds or replaces.
    void Set(const K& key, V value) { (*this)[key] = std::move(value); }
    bool Remove(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        entries_.erase(entries_.begin() + ptrdiff_t(it->second));
        Reindex();
        return true;
    }
    void Clear() {
        entries_.clear();
        index_.clear();
    }

    // The two serialisation hooks.
    void OnBeforeSerialize() {
        keyData.clear();
        valueData.clear();
        for (const auto& [k, v] : entries_) {
            keyData.push_back(k);
            valueData.push_back(v);
        }
    }
    void OnAfterDeserialize() {
        Clear();
        const size_t n = std::min(keyData.size(), valueData.size());
        for (size_t i = 0; i < n; ++i) Set(keyData[i], valueData[i]);
    }

private:
    struct Hash {
        size_t operator()(const K& k) const {
            if constexpr (std::is_enum_v<K>) {
                return std::hash<std::underlying_type_t<K>>()(static_cast<std::underlying_type_t<K>>(k));
            } else {
                return std::hash<K>()(k);
            }
        }
    };
    void Reindex() {
        index_.clear();
        for (size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
    }

    std::vector<Entry> entries_;
    std::unordered_map<K, size_t, Hash> index_;
};
