/*
 * Steps a segment through its states by signed distance and switches its object on or off to
 * match. UpdateState makes at most one transition per call through the Check helpers, then runs
 * ApplyStateChanges on the result. ShowSegment is a separate path: it records the flags of the
 * hierarchy, turns it off and lets Activate restore them over the following frames. The other
 * methods join segments end to start and attach content under them.
 */
#include "track/segment.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"

void Segment::OnDestroy() {
    if (!asyncOperation.IsValid()) return;
    if (streaming::AssetStreaming* service = streaming::AssetStreaming::Current()) service->Release(asyncOperation);
    asyncOperation = {};
}

void Segment::CheckInstanced(float z, const TrackSegmentsLoaderProps& p) {
    // IsInRange takes the maximum before the minimum and excludes both, so the thresholds must
    // descend in the order Load, Show, Hide, Unload.
    if (IsInRange(z, p.distanceThresholdLoad, p.distanceThresholdShow)) state = SegmentStateEnum::Instanced;
}

void Segment::CheckInvisible(float z, const TrackSegmentsLoaderProps& p) {
    // Two bands hide a segment: the one past the visible range and the one before it, which
    // matters when the player moves back.
    if (IsInRange(z, p.distanceThresholdHide, p.distanceThresholdUnload) ||
        IsInRange(z, p.distanceThresholdLoad, p.distanceThresholdShow)) {
        state = SegmentStateEnum::Invisible;
    }
}

void Segment::CheckVisible(float z, const TrackSegmentsLoaderProps& p) {
    if (IsInRange(z, p.distanceThresholdShow, p.distanceThresholdHide)) state = SegmentStateEnum::Visible;
}

// With Load 300, Show 200, Hide -50 and Unload -100, calls with z at 250, 150, -70 and -120 give
// Instanced, Visible, Invisible and Unloaded.
void Segment::UpdateState(float z, const TrackSegmentsLoaderProps& p) {
    switch (state) {
        case SegmentStateEnum::Initial:
            if (z < p.distanceThresholdLoad) state = SegmentStateEnum::Instanced;
            break;
        case SegmentStateEnum::Instanced: CheckVisible(z, p); break;
        case SegmentStateEnum::Visible:
        case SegmentStateEnum::Unloaded: CheckInvisible(z, p); break;
        case SegmentStateEnum::Invisible:
            if (z < p.distanceThresholdUnload) {
                state = SegmentStateEnum::Unloaded;
            } else {
                CheckVisible(z, p);
            }
            break;
    }
    ApplyStateChanges();
}

void Segment::ApplyStateChanges() {
    switch (state) {
        case SegmentStateEnum::Visible: gameObject().SetActive(true); break;
        case SegmentStateEnum::Invisible: gameObject().SetActive(false); break;
        case SegmentStateEnum::Unloaded: UnloadPrefab(); break;
        case SegmentStateEnum::Initial:
        case SegmentStateEnum::Instanced: break;
    }
}

void Segment::ResursiveActiveStateCollection(std::vector<bool>& activeList,
                                             std::vector<engine::Ref<engine::GameObject>>& goList,
                                             engine::GameObject& go) {
    // Both lists grow together, parent before children, so an index names the same object in each
    // and index 0 is the starting object.
    activeList.push_back(go.activeSelf());
    goList.emplace_back(go);
    for (engine::Transform* child : go.transform().children())
        ResursiveActiveStateCollection(activeList, goList, child->gameObject());
}

void Segment::SetActiveRecursively(engine::GameObject& go, bool active) {
    go.SetActive(active);
    for (engine::Transform* child : go.transform().children()) SetActiveRecursively(child->gameObject(), active);
}

void Segment::ShowSegment() {
    if (activationStart) return;
    activationStart = true;
    std::vector<bool> activeList;
    std::vector<engine::Ref<engine::GameObject>> goList;
    ResursiveActiveStateCollection(activeList, goList, gameObject());
    SetActiveRecursively(gameObject(), false);
    // Activate writes entry 0 first; a root collected as inactive would otherwise be switched off
    // again there.
    activeList[0] = true;
    gameObject().SetActive(true);
    StartCoroutine(Activate(std::move(activeList), std::move(goList)));
}

// The lists are taken by value because the routine outlives the locals of ShowSegment.
engine::Routine Segment::Activate(std::vector<bool> activeList, std::vector<engine::Ref<engine::GameObject>> goList) {
    for (size_t i = 0; i < goList.size(); ++i) {
        if (engine::GameObject* go = goList[i].Get()) go->SetActive(activeList[i]);
        co_await engine::NextFrame{};
    }
}

glm::vec3 Segment::WorldConnectionPoint() const { return transform().TransformPoint(connectionPoint); }

void Segment::SetPosition() {
    Segment* previous = prevSegment.Get();
    if (!previous) {
        engine::Debug::LogWarning("segment " + gameObject().name + ": no previous segment to join");
        return;
    }
    // With the previous end at z 100 and this root at 120, d is -20: the root moves to 100, and an
    // unrotated, unscaled child at local 5 goes to 25, staying at world 125.
    const glm::vec3 d = previous->WorldConnectionPoint() - transform().position();
    transform().SetPosition(transform().position() + d);
    const glm::vec3 localD = transform().InverseTransformVector(d);
    for (engine::Transform* child : transform().children()) child->SetLocalPosition(child->localPosition() - localD);
}

void Segment::SetParentRotationAndPosition(engine::GameObject* go) {
    if (!go) return;
    go->transform().SetParent(&transform());
    // glm::quat takes w first, so this is the identity rotation.
    go->transform().SetPositionAndRotation(transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

engine::GameObject* Segment::InstantiateSegment(const std::string& templatePath) {
    engine::GameObject* made = engine::Engine::Current()->templates().Instantiate(templatePath, &transform());
    if (made) made->transform().SetPositionAndRotation(transform().position(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    return made;
}

void Segment::UnloadPrefab() {
    // The engine holds no cached asset data apart from what the streaming service keeps by
    // handle, and that goes when the handle is released; nothing else is left to free here.
}

void Segment::InitSegmentStructure() {
    for (const char* name : kStructureNames) engine::GameObject::Create(name, &transform());
}
