#pragma once
// JSON form of SerializedDictionary for nlohmann's json and ordered_json: the two lists only.

#include <nlohmann/json.hpp>

#include "core/patterns/serialized_dictionary.h"

template <class BasicJson, class K, class V>
void to_json(BasicJson& j, const SerializedDictionary<K, V>& d) {
    BasicJson keys = BasicJson::array();
    BasicJson values = BasicJson::array();
    for (const auto& [k, v] : d) {
        keys.push_back(k);
        values.push_back(v);
    }
    j = BasicJson::object();
    j["keyData"] = std::move(keys);
    j["valueData"] = std::move(values);
}

// A missing list reads as empty; a list of the wrong type throws nlohmann's type_error, which the
// save loader reports.
template <class BasicJson, class K, class V>
void from_json(const BasicJson& j, SerializedDictionary<K, V>& d) {
    d.keyData.clear();
    d.valueData.clear();
    if (j.contains("keyData")) d.keyData = j.at("keyData").template get<std::vector<K>>();
    if (j.contains("valueData")) d.valueData = j.at("valueData").template get<std::vector<V>>();
    d.OnAfterDeserialize();
}
