#pragma once
// The run manager's view of the track: it starts the track load while the level scene loads and
// asks whether the track is ready. The track code implements it, so the run code needs nothing
// of the track library.

#include "platform/engine/routine.h"

class ITrackRoot {
public:
    virtual ~ITrackRoot() = default;
    // Loads the first segments of the track and reports the track loaded to the run manager.
    virtual engine::Routine LoadTrack(int trackIndex) = 0;
    // Every loader has placed its first segment.
    virtual bool IsLoaded() const = 0;
};
