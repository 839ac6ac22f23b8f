#pragma once
// A component that writes each callback it receives into a shared journal, for tests of the
// engine's call order.

#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace engine_test {

using Journal = std::vector<std::string>;

class Recorder : public engine::Component {
public:
    Recorder() = default;
    explicit Recorder(Journal& j, std::string t = {}) : journal(&j), tag(std::move(t)) {}

    Journal* journal = nullptr;
    std::string tag;

    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

    void Note(const std::string& what) {
        if (journal) journal->push_back(Label() + what);
    }
    std::string Label() const { return tag.empty() ? std::string(Name()) + "." : tag + "."; }
};

// Same callbacks with an earlier place in every pass.
class EarlyRecorder : public Recorder {
public:
    using Recorder::Recorder;
    static constexpr int kExecutionOrder = -100;
};

// Lists the journal entries that start with `prefix`.
inline Journal Only(const Journal& journal, const std::string& prefix) {
    Journal out;
    for (const auto& line : journal) {
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
}

}  // namespace engine_test
