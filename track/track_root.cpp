/*
 * Runs the loading of a track across its loaders and reports success once all of them hold a
 * segment. LoadTrack is the single path: Start uses it when no scene controller exists, and other
 * callers reach it through ITrackRoot. The loaded and loading_ flags keep it from running twice at
 * once or again after success.
 */
#include "track/track_root.h"

#include <string>

#include "core/data/track_props.h"
#include "core/scenes/scene_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/device.h"
#include "track/track_segments_loader.h"
#include "vehicle/game_manager.h"

using engine::Debug;

namespace {

std::string SpaceText(const std::optional<uint64_t>& bytes) {
    return bytes ? std::to_string(*bytes) : std::string("unknown");
}

}  // namespace

void TrackRoot::Awake() { LogDiskSpace(); }

void TrackRoot::LogDiskSpace() {
    if (device) {
        Debug::Log("diskSpaceAvailableInternal " + SpaceText(device->FreeDiskSpace(services::Storage::Internal)));
        Debug::Log("diskSpaceAvailableExternal " + SpaceText(device->FreeDiskSpace(services::Storage::External)));
        return;
    }
    services::DesktopDeviceConfig config;
    if (engine::Engine* e = engine::Engine::Current()) config.internalStorage = e->dataFolder();
    const services::DesktopDevice desktop(config);
    Debug::Log("diskSpaceAvailableInternal " + SpaceText(desktop.FreeDiskSpace(services::Storage::Internal)));
    Debug::Log("diskSpaceAvailableExternal " + SpaceText(desktop.FreeDiskSpace(services::Storage::External)));
}

void TrackRoot::Start() {
    if (!SceneController::Instance()) StartCoroutine(LoadTrack(testTrackIndex));
}

TrackSegmentsLoader* TrackRoot::GetMainTrackLoader() const { return loaders.empty() ? nullptr : loaders.front().Get(); }

engine::Routine TrackRoot::LoadTrack(int trackIndex) {
    if (loaded) co_return;
    if (loading_) {
        // A second request while the first runs waits for the first.
        co_await engine::WaitWhile{[this] { return loading_; }};
        // The first request may have failed, or been for another index, so a caller checks
        // IsLoaded afterwards.
        co_return;
    }
    loading_ = true;
    trackIndex = GameManager::CheckedTrackIndex(trackIndex);
    for (const engine::Ref<TrackSegmentsLoader>& ref : loaders) {
        // One at a time and in list order, since later loaders read StartOffset from the first.
        // Empty references are passed over here and reported below.
        if (TrackSegmentsLoader* loader = ref.Get()) co_await loader->LoadTrack(trackIndex, this);
    }
    co_await engine::NextFrame{};
    // Cleared even on failure, so a later call can try again. Nothing waits between here and
    // setting loaded, so a waiting request wakes to the final result.
    loading_ = false;
    // An empty list must count as incomplete, because the loop below would find nothing wrong with
    // it.
    bool complete = !loaders.empty();
    for (const engine::Ref<TrackSegmentsLoader>& ref : loaders) {
        const TrackSegmentsLoader* loader = ref.Get();
        if (!loader || !loader->Current) {
            complete = false;
            Debug::LogError(std::string("track: track ") + std::to_string(trackIndex) + " is not loaded: the " +
                            (loader ? SegmentTypeName(loader->SegmentLoaderType) : "missing") +
                            " loader has no segment");
        }
    }
    if (!complete) co_return;
    loaded = true;
    if (GameManager* manager = GameManager::Instance()) manager->OnTrackLoaded();
}
