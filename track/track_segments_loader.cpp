/*
 * Keeps a window of up to three segments, Previous, Current and Next, around the car along z.
 * LoadTrack places the first segment and starts WaitForLoad, which calls Tick at intervals;
 * TickAhead and TickBehind then fetch, show, shift and unload the neighbours. Fetches go through
 * LoadSegmentRoutine, which hands the finished template to a placement callback that fills the
 * slot. Both sides share isLoading_, so the window has one fetch under way at a time.
 */
#include "track/track_segments_loader.h"

#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "track/track_root.h"
#include "vehicle/game_manager.h"

using engine::Debug;

namespace {

std::string Describe(const SegmentID& id) {
    std::string text = "(";
    text += std::to_string(id.TrackIndex);
    text += ", ";
    text += std::to_string(id.SegmentIndex);
    text += ")";
    return text;
}

// Null until the run has a vehicle with a car; Tick does nothing until then.
engine::GameObject* RunCar() {
    GameManager* manager = GameManager::Instance();
    if (!manager || !manager->CurrentVehicleProperties) return nullptr;
    return manager->CurrentVehicleProperties->CurrentCar.Get();
}

}  // namespace

TracksSegmentsScriptableObject* TrackSegmentsLoader::Table() const {
    return tracksTable ? tracksTable : TracksSegmentsScriptableObject::Instance();
}

// Returns 0 for an unknown track or one without segments of this loader's type, so callers need to
// test only for a count below 1.
int TrackSegmentsLoader::GetSegmentsForTrack(int trackIndex) const {
    const TracksSegmentsScriptableObject* table = Table();
    if (!table || trackIndex < 0 || size_t(trackIndex) >= table->tracksProps.size()) {
        Debug::LogError("track loader: no track " + std::to_string(trackIndex) + " in the track table");
        return 0;
    }
    const int* count = table->tracksProps[size_t(trackIndex)].segmentsCount.Find(SegmentLoaderType);
    if (!count || *count < 1) {
        Debug::LogError("track loader: track " + std::to_string(trackIndex) + " has no " +
                        SegmentTypeName(SegmentLoaderType) + " segments");
        return 0;
    }
    return *count;
}

// With 5 segments on track 2, (2, 3) leads to (2, 4), and (2, 4) leads to segment 0 of the track
// that NextTrackOnTheRoad picks. Without a Current the count starts from (0, 0).
TrackSegmentsLoader::SegmentID TrackSegmentsLoader::GetNextSegmentIndex() const {
    const Segment* current = Current.Get();
    const SegmentID id = current ? current->SegmentID : SegmentID{};
    if (id.SegmentIndex + 1 < GetSegmentsForTrack(id.TrackIndex)) return {id.TrackIndex, id.SegmentIndex + 1};
    const TracksSegmentsScriptableObject* table = Table();
    return {NextTrackOnTheRoad(id.TrackIndex, table ? int(table->tracksProps.size()) : 1), 0};
}

TrackSegmentsLoader::SegmentID TrackSegmentsLoader::GetPrevSegmentIndex() const {
    const Segment* current = Current.Get();
    const SegmentID id = current ? current->SegmentID : SegmentID{};
    if (id.SegmentIndex - 1 >= 0) return {id.TrackIndex, id.SegmentIndex - 1};
    const TracksSegmentsScriptableObject* table = Table();
    const int lastTrack = table ? int(table->tracksProps.size()) - 1 : 0;
    // Stepping back from track 1 wraps to the last track, so track 0 is left out whenever the
    // table has more than one. In a table of 4 whose last track has 5 segments, (1, 0) leads to
    // (3, 4).
    const int previous = id.TrackIndex - 1 >= 1 ? id.TrackIndex - 1 : lastTrack;
    return {previous, GetSegmentsForTrack(previous) - 1};
}

std::string TrackSegmentsLoader::GetPrefabPathForSegment(SegmentID id) const {
    const TracksSegmentsScriptableObject* table = Table();
    const std::string prefix = table && id.TrackIndex >= 0 && size_t(id.TrackIndex) < table->tracksProps.size()
                                   ? table->tracksProps[size_t(id.TrackIndex)].segmentsPrefabPrefix
                                   : std::string();
    return SegmentAddress(prefix, SegmentLoaderType, id.SegmentIndex);
}

// Must match the name of the template's root exactly, as FindSegmentOnScene compares the two.
// Prefix "T2", type name "Main" and index 3 give "T2Main_3", with no separator after the prefix.
std::string TrackSegmentsLoader::GetPrefabNameForSegment(SegmentID id) const {
    std::string name;
    const TracksSegmentsScriptableObject* table = Table();
    if (table && id.TrackIndex >= 0 && size_t(id.TrackIndex) < table->tracksProps.size()) {
        name += table->tracksProps[size_t(id.TrackIndex)].segmentsPrefabPrefix;
    }
    name += SegmentTypeName(SegmentLoaderType);
    name += '_';
    name += std::to_string(id.SegmentIndex);
    return name;
}

// Looks at direct children only, and one with the right name but no Segment component does not
// count.
engine::GameObject* TrackSegmentsLoader::FindSegmentOnScene(SegmentID id) {
    const std::string name = GetPrefabNameForSegment(id);
    engine::GameObject* found = nullptr;
    for (engine::Transform* child : transform().children()) {
        if (child->gameObject().name == name && child->gameObject().GetComponent<Segment>()) {
            // The ticks raise the flag before they search. A hit starts no fetch that would lower
            // it, so without this the window would never fetch again.
            isLoading_ = false;
            found = &child->gameObject();
        }
    }
    return found;
}

engine::GameObject* TrackSegmentsLoader::InstantiateSegment(const streaming::StreamedTemplate& segmentTemplate,
                                                            glm::vec3 position) {
    return segmentTemplate.Instantiate(&transform(), position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// Takes over both the object and its fetch. On success the segment holds the handle; on failure
// both are given up here and the caller gets null, leaving its slot empty for another try.
Segment* TrackSegmentsLoader::TakeSegment(engine::GameObject* object, streaming::AsyncOperationHandle handle,
                                          const std::string& what) {
    if (!object) {
        Debug::LogError("track loader: segment " + what + " could not be made");
        Discard(nullptr, handle);
        return nullptr;
    }
    Segment* segment = object->GetComponent<Segment>();
    if (!segment) {
        Debug::LogError("track loader: segment " + what + " has no Segment component; dropped");
        Discard(object, handle);
        return nullptr;
    }
    segment->asyncOperation = std::move(handle);
    return segment;
}

// Either part may be absent: a null object or an invalid handle is passed over.
void TrackSegmentsLoader::Discard(engine::GameObject* object, const streaming::AsyncOperationHandle& handle) {
    if (object) engine::Engine::Current()->Destroy(object);
    if (handle.IsValid()) {
        if (streaming::AssetStreaming* service = streaming::AssetStreaming::Current()) service->Release(handle);
    }
}

// Callers raise isLoading_ before starting this, and it is lowered on each way out that runs to
// the end. The placement callback runs only for a fetch that succeeded.
engine::Routine TrackSegmentsLoader::LoadSegmentRoutine(SegmentID id, Placement placement) {
    streaming::AssetStreaming* service = streaming::AssetStreaming::Current();
    const std::string address = GetPrefabPathForSegment(id);
    if (!service) {
        Debug::LogError("track loader: no streaming service for " + address);
        ++failedFetches_;
        isLoading_ = false;
        co_return;
    }
    streaming::AsyncOperationHandle handle = service->LoadTemplateAsync(address);
    // A routine stopped with its level while the fetch is on its way gives the fetch back as the
    // routine goes; once placed, the segment holds it.
    struct GiveBackUnlessPlaced {
        // Refers to the routine's own handle. The guard is declared after that handle, so it is
        // destroyed first and the reference stays valid.
        streaming::AsyncOperationHandle& handle;
        bool placed = false;
        ~GiveBackUnlessPlaced() {
            if (placed || !handle.IsValid()) return;
            if (streaming::AssetStreaming* still = streaming::AssetStreaming::Current()) still->Release(handle);
        }
    } pending{handle};
    co_await handle.Task();
    if (handle.Status() == streaming::AsyncOperationStatus::Succeeded && handle.Template()) {
        // Set before the call because the callback owns the fetch from here on, even when it
        // decides to discard the segment.
        pending.placed = true;
        placement(*handle.Template(), handle);
    } else {
        ++failedFetches_;
        Debug::LogWarning("track loader: fetch of " + address + " failed (" + handle.error() +
                          "); it will be tried again");
        if (handle.IsValid()) service->Release(handle);
    }
    // Cleared either way: a failed segment is fetched again at a later tick.
    isLoading_ = false;
    if (streaming::AssetStreaming* still = streaming::AssetStreaming::Current()) {
        if (engine::GameObject* collector = still->GetDiagnosticsCollector(true))
            engine::Engine::Current()->Destroy(collector);
    }
}

engine::Routine TrackSegmentsLoader::LoadTrack(int trackIndex, TrackRoot* trackRoot) {
    startTrackIndex = trackIndex;
    // A track that is already current is left as it stands, whichever of its segments the car has
    // reached.
    if (Segment* current = Current.Get(); current && current->SegmentID.TrackIndex == trackIndex) co_return;
    if (GetSegmentsForTrack(trackIndex) < 1) co_return;
    const SegmentID first{trackIndex, 0};
    // A segment already standing under the loader is adopted without a fetch.
    if (engine::GameObject* placed = FindSegmentOnScene(first)) {
        Current = placed->GetComponent<Segment>();
        StartWindow();
        co_return;
    }
    // The main loader's offset wins over this loader's own, so that the different kinds of content
    // start at the same place.
    const glm::vec3 offset =
        trackRoot && trackRoot->GetMainTrackLoader() ? trackRoot->GetMainTrackLoader()->StartOffset : StartOffset;
    for (int attempt = 0; attempt < kFirstFetchAttempts && !Current; ++attempt) {
        // Raised again for each attempt, because LoadSegmentRoutine lowers it when it ends.
        isLoading_ = true;
        co_await LoadSegmentRoutine(
            first, [this, offset, first](const streaming::StreamedTemplate& t, streaming::AsyncOperationHandle handle) {
                // A loader at z 0 with an offset of 20 puts the start of the track at z -20.
                engine::GameObject* made = InstantiateSegment(t, transform().position() - offset);
                Segment* segment = TakeSegment(made, std::move(handle), Describe(first));
                if (!segment) return;
                Current = segment;
                // The first segment is switched on at once, while Next and Previous wait for the
                // car to come within the show distance.
                made->SetActive(true);
                StartWindow();
            });
    }
    if (!Current) {
        Debug::LogError(std::string("track loader: the first ") + SegmentTypeName(SegmentLoaderType) +
                        " segment of track " + std::to_string(trackIndex) + " could not be loaded");
    }
}

void TrackSegmentsLoader::StartWindow() {
    // LoadTrack can be called again for another track; a second loop would add to the same timer
    // and tick too often.
    if (windowRunning_) return;
    windowRunning_ = true;
    StartCoroutine(WaitForLoad());
}

engine::Routine TrackSegmentsLoader::WaitForLoad() {
    for (;;) {
        timeSinceLastCalled_ += engine::Time::deltaTime();
        // With a delay of 0.1 s and frames of 0.04 s, the sum after a tick runs 0.04, 0.08, 0.12,
        // so the next tick falls on the third frame. The excess is dropped, not carried over.
        if (timeSinceLastCalled_ > delay_) {
            Tick();
            timeSinceLastCalled_ = 0.0f;
        }
        co_await engine::NextFrame{};
    }
}

void TrackSegmentsLoader::Tick() {
    engine::GameObject* car = RunCar();
    if (!car || !Current) return;
    const float c = car->transform().position().z;
    // Ahead goes first and may shift the window, so TickBehind reads Current afresh instead of
    // being handed it.
    TickAhead(c);
    TickBehind(c);
}

void TrackSegmentsLoader::TickAhead(float c) {
    Segment* current = Current.Get();
    if (!current) return;
    const float cz = current->transform().position().z;
    if (!Next) {
        // c - cz is how far the car is into the segment, and connectionPoint.z is the segment's
        // length. With length 200 and a load distance of 150, the fetch starts once the car is
        // more than 50 in.
        if (c - cz > current->connectionPoint.z - float(DistanceThresholdLoad) && !isLoading_) {
            isLoading_ = true;
            const SegmentID id = GetNextSegmentIndex();
            if (engine::GameObject* placed = FindSegmentOnScene(id)) {
                Next = placed->GetComponent<Segment>();
                return;
            }
            StartCoroutine(LoadSegmentRoutine(
                id, [this, id](const streaming::StreamedTemplate& t, streaming::AsyncOperationHandle handle) {
                    Segment* now = Current.Get();
                    // The window moved while the fetch ran: this segment is no longer the next one.
                    if (!now || Next || !(GetNextSegmentIndex() == id)) {
                        Discard(nullptr, handle);
                        return;
                    }
                    engine::GameObject* made = InstantiateSegment(t, now->WorldConnectionPoint());
                    // If no segment could be made, Next stays empty and a later tick asks for it
                    // again.
                    if (Segment* segment = TakeSegment(made, std::move(handle), Describe(id))) Next = segment;
                }));
        }
        return;
    }
    if (c - cz > current->connectionPoint.z - float(DistanceThresholdShow)) Next->gameObject().SetActive(true);
    // The car has passed the start of Next, so the window moves one segment forward.
    if (c - Next->transform().position().z > 0.0f) {
        // The old Previous must go before its slot is overwritten, or it would stay in the scene
        // with no slot leading to it.
        if (Previous) Unload(Previous);
        Previous = Current;
        Current = Next;
        Next = nullptr;
    }
}

void TrackSegmentsLoader::TickBehind(float c) {
    Segment* current = Current.Get();
    if (!current) return;
    float cz = current->transform().position().z;
    if (!Previous) {
        // With a show distance of 100, the segment behind is fetched while the car is less than 50
        // into the current one.
        if (c - cz < float(DistanceThresholdShow / 2) && !isLoading_) {
            isLoading_ = true;
            const SegmentID id = GetPrevSegmentIndex();
            if (engine::GameObject* placed = FindSegmentOnScene(id)) {
                Previous = placed->GetComponent<Segment>();
                return;
            }
            StartCoroutine(LoadSegmentRoutine(
                id, [this, id](const streaming::StreamedTemplate& t, streaming::AsyncOperationHandle handle) {
                    Segment* now = Current.Get();
                    if (!now || Previous || !(GetPrevSegmentIndex() == id)) {
                        Discard(nullptr, handle);
                        return;
                    }
                    engine::GameObject* made = InstantiateSegment(t, now->transform().position());
                    Segment* segment = TakeSegment(made, std::move(handle), Describe(id));
                    if (!segment) return;
                    Previous = segment;
                    // The segment's length is known only once it has been made, so it is created
                    // at the start of Current and then moved back. With Current at local z 200 and
                    // a length of 80 it lands at 120 and ends at 200. Both are children of this
                    // loader, so their local positions share one space.
                    segment->transform().SetLocalPosition(now->transform().localPosition() - segment->connectionPoint);
                }));
        }
        return;
    }
    if (c - cz < float(DistanceThresholdShow)) Previous->gameObject().SetActive(true);
    const float previousEnd = Previous->WorldConnectionPoint().z;
    // The car is behind the end of Previous, so the window moves one segment back, the mirror of
    // the shift in TickAhead. Next is unloaded first because Current takes its slot.
    if (c - previousEnd < 0.0f) {
        if (Next) Unload(Next);
        Next = Current;
        Current = Previous;
        Previous = nullptr;
        cz = Current->transform().position().z;
    }
    // Needs an unload distance above half the show distance. With 120 and 100, Previous is dropped
    // past 120 and fetched again only below 50, so a car near either limit does not cause repeated
    // loading. After a shift back Previous is empty and nothing is dropped.
    if (c - cz > float(DistanceThresholdUnload) && Previous) Unload(Previous);
}

void TrackSegmentsLoader::Unload(engine::Ref<Segment>& slot) {
    Segment* segment = slot.Get();
    // The slot is a reference to the caller's member and is emptied first, so the window no longer
    // points at a segment about to be destroyed.
    slot = nullptr;
    if (!segment) return;
    const streaming::AsyncOperationHandle handle = segment->asyncOperation;
    engine::Engine::Current()->Destroy(&segment->gameObject());
    if (handle.IsValid()) {
        if (streaming::AssetStreaming* service = streaming::AssetStreaming::Current()) service->Release(handle);
    }
}

// Counts what stands under the loader, not the three slots, so a segment placed in the scene
// beforehand is included.
int TrackSegmentsLoader::LoadedSegmentCount() const {
    int count = 0;
    for (engine::Transform* child : transform().children()) {
        if (child->gameObject().GetComponent<Segment>()) ++count;
    }
    return count;
}
