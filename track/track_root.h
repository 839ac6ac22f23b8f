#pragma once
// The track of a level scene: its segment loaders, one per kind of content, in load order (the
// Main loader first). Loading a track places the first segment of every loader, one loader after
// another, and then tells the run manager, whose car spawner puts the car on it. A track whose
// road could not be placed is not reported as loaded.

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "vehicle/i_track_root.h"

namespace services {
class DeviceInfo;
}

class TrackSegmentsLoader;

class TrackRoot : public engine::Component, public ITrackRoot {
public:
    bool loaded = false;
    std::vector<engine::Ref<TrackSegmentsLoader>> loaders;
    int testTrackIndex = 1;
    // Where free disk space is asked; null: the desktop's, on the engine's data folder.
    services::DeviceInfo* device = nullptr;

    void Awake() override;
    void Start() override;

    engine::Routine LoadTrack(int trackIndex) override;
    bool IsLoaded() const override { return loaded; }
    TrackSegmentsLoader* GetMainTrackLoader() const;

private:
    void LogDiskSpace();
    bool loading_ = false;
};
