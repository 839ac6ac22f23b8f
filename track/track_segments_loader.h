#pragma once
// One loader per kind of track content (road, landscape, clouds, pickups). It streams that
// kind's segments along +z, one after another, keeping a window of at most three around the car:
// Previous, Current and Next. Segments are fetched by address from the streaming service, joined
// end to end, shown when the car comes near, and destroyed and released once the car is far past.
// After the last segment of a track comes the first of the next one, so a run never ends for
// want of road (the intro track, 0, is never reached that way).
//
// The window is examined about once a second of game time. A failed fetch is logged and tried
// again at a later tick; at most one fetch is outstanding per loader.

#include <functional>
#include <string>

#include <glm/vec3.hpp>

#include "core/data/track_props.h"
#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/streaming/asset_streaming.h"
#include "track/segment.h"

class TrackRoot;

class TrackSegmentsLoader : public engine::Component {
public:
    using SegmentID = ::SegmentID;
    using Placement = std::function<void(const streaming::StreamedTemplate&, streaming::AsyncOperationHandle)>;

    // Tries of the first segment of a track before the loader gives up on it.
    static constexpr int kFirstFetchAttempts = 3;

    int startTrackIndex = 1;
    SegmentType SegmentLoaderType = SegmentType::Main;
    int DistanceThresholdLoad = 100;
    int DistanceThresholdShow = 50;
    int DistanceThresholdUnload = 150;
    engine::Ref<Segment> Current, Previous, Next;
    glm::vec3 StartOffset{0.0f};  // on the Main loader: where the first segment goes, behind the loader
    TracksSegmentsScriptableObject* tracksTable = nullptr;  // null: the loaded track table

    // Places segment (trackIndex, 0) of this loader's type and starts the window.
    engine::Routine LoadTrack(int trackIndex, TrackRoot* trackRoot);
    // The window tick, stepped every frame for the life of the loader.
    engine::Routine WaitForLoad();
    // Fetches the template of `id`, then hands it with its handle to `placement`. A failed fetch
    // is logged; the loader may try again.
    engine::Routine LoadSegmentRoutine(SegmentID id, Placement placement);
    // A copy of the template at a world position with no rotation, as a child of the loader.
    engine::GameObject* InstantiateSegment(const streaming::StreamedTemplate& segmentTemplate, glm::vec3 position);
    // A hand-placed child named like the segment (the last one if several), or null.
    engine::GameObject* FindSegmentOnScene(SegmentID id);

    // The number of this type's segments on a track; 0 (logged) for a track outside the table or
    // a row without the type.
    int GetSegmentsForTrack(int trackIndex) const;
    SegmentID GetNextSegmentIndex() const;
    SegmentID GetPrevSegmentIndex() const;
    // "{prefix}{type}_{index}": the address of the segment and the name of a hand-placed one.
    std::string GetPrefabPathForSegment(SegmentID id) const;
    std::string GetPrefabNameForSegment(SegmentID id) const;

    // Runs one examination of the window now, as the timer would (tests and tools).
    void Tick();

    bool isLoading() const { return isLoading_; }
    bool windowRunning() const { return windowRunning_; }
    int failedFetches() const { return failedFetches_; }
    // How many segments of this loader exist as its children.
    int LoadedSegmentCount() const;

private:
    void TickAhead(float carZ);
    void TickBehind(float carZ);
    void Unload(engine::Ref<Segment>& slot);
    void StartWindow();
    Segment* TakeSegment(engine::GameObject* object, streaming::AsyncOperationHandle handle, const std::string& what);
    void Discard(engine::GameObject* object, const streaming::AsyncOperationHandle& handle);
    TracksSegmentsScriptableObject* Table() const;

    bool isLoading_ = false;
    float timeSinceLastCalled_ = 1.0f;
    float delay_ = 1.0f;
    bool windowRunning_ = false;
    int failedFetches_ = 0;
};

const char* SegmentTypeName(SegmentType type);
