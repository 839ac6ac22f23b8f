#pragma once
// A segment is one stretch of a track (road, landscape, clouds or pickups) at the root of its
// template. It carries its identity, the point where the next segment starts, and the streaming
// handle that made it. It also offers a distance-driven state machine (load, show, hide, unload),
// a staged activation that turns a large hierarchy on one object per frame, and the placement
// and layout helpers of track authoring.

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "core/data/track_props.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/streaming/asset_streaming.h"

// One segment: the track (index into the track table) and its place among the segments of its
// type on that track, from 0.
struct SegmentID {
    int TrackIndex = 0;
    int SegmentIndex = 0;
    bool operator==(const SegmentID&) const = default;
};

class Segment : public engine::Component {
public:
    enum class SegmentStateEnum { Initial = 0, Instanced = 1, Visible = 2, Invisible = 3, Unloaded = 4 };

    // The names of the standard content groups of a segment, in order.
    static constexpr const char* kStructureNames[] = {"TrackMesh N MK", "Colliders", "Interactive", "Environment",
                                                      "Specials"};

    ::SegmentID SegmentID;
    SegmentType type = SegmentType::Main;
    engine::Ref<Segment> prevSegment;
    glm::vec3 connectionPoint{0.0f};  // in the segment's own coordinates; z is its length
    SegmentStateEnum state = SegmentStateEnum::Initial;
    std::string segmentPrefab;  // template path this segment came from
    streaming::AsyncOperationHandle asyncOperation;
    bool activationStart = false;

    // The segment's fetch is given back when it goes, however it goes (unloaded behind the car, or
    // with its level).
    void OnDestroy() override;

    // One step of the state machine, then its effect. `z` is the signed distance to the player.
    void UpdateState(float z, const TrackSegmentsLoaderProps& props);
    void CheckInstanced(float z, const TrackSegmentsLoaderProps& props);
    void CheckInvisible(float z, const TrackSegmentsLoaderProps& props);
    void CheckVisible(float z, const TrackSegmentsLoaderProps& props);
    void ApplyStateChanges();
    // min < value < max.
    static bool IsInRange(float value, float max, float min) { return min < value && value < max; }

    // Turns the hierarchy on one object per frame; only the first call does anything.
    void ShowSegment();
    engine::Routine Activate(std::vector<bool> activeList, std::vector<engine::Ref<engine::GameObject>> goList);
    static void ResursiveActiveStateCollection(std::vector<bool>& activeList,
                                               std::vector<engine::Ref<engine::GameObject>>& goList,
                                               engine::GameObject& go);
    static void SetActiveRecursively(engine::GameObject& go, bool active);

    // Puts this segment's origin on the previous segment's end, its contents staying in place.
    void SetPosition();
    void SetParentRotationAndPosition(engine::GameObject* go);
    engine::GameObject* InstantiateSegment(const std::string& templatePath);
    void UnloadPrefab();
    void InitSegmentStructure();

    // The world point where the next segment starts.
    glm::vec3 WorldConnectionPoint() const;
};
