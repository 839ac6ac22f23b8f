#pragma once
// The track table: one row per track (TrackProps; its position is the track index, track 0 the
// intro), gathered in the data asset TracksSegmentsScriptableObject with the segment loaders'
// distances, and read from assets/tracks.json. The save keeps one TrackSave per row.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "core/patterns/serialized_dictionary.h"
#include "core/patterns/singleton_scriptable_object.h"
#include "core/save/save_enums.h"

enum class SegmentType : int32_t { Main = 0, Landscape = 1, Clouds = 2, Items = 3 };

// "Main", "Landscape", "Clouds", "Items".
const char* SegmentTypeName(SegmentType type);
// The streaming address of a segment: "{prefix}{type}_{index}".
std::string SegmentAddress(std::string_view prefix, SegmentType type, int index);
// The track the road streams into after `track`, in a table of `trackCount` tracks: the next
// one, and track 1 after the last (the intro track, 0, is never reached again).
int NextTrackOnTheRoad(int track, int trackCount);

// How many segments of each type one track has.
class TrackSegmentsCount : public SerializedDictionary<SegmentType, int> {};

struct TrackProps {
    std::string trackTheme;       // localisation key of the shown name
    std::string trackTitleImage;  // sprite path
    std::string trackFolder;
    std::string segmentsPrefabPrefix;
    TrackSegmentsCount segmentsCount;
    ::TrackState TrackState = ::TrackState::Locked;  // the state a fresh save gives the track
    int ExpToUnlock = 0;
    glm::vec3 carStartPosition{0.0f};
};

struct TrackSegmentsLoaderProps {
    float distanceThresholdLoad = 100.0f;
    float distanceThresholdUnload = 150.0f;
    float distanceThresholdShow = 50.0f;
    float distanceThresholdHide = 50.0f;
};

class TracksSegmentsScriptableObject : public SingletonScriptableObject<TracksSegmentsScriptableObject> {
public:
    TrackSegmentsLoaderProps LoaderProps;
    std::vector<TrackProps> tracksProps;
};

// Reads the track table from its JSON text. Null, with one log line naming the fault, when the
// text is not a table: no tracks, an unknown state or segment type, a segment count below 1.
std::unique_ptr<TracksSegmentsScriptableObject> LoadTracksTable(std::string_view jsonText,
                                                                std::string* error = nullptr);
