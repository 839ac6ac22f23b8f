/*
 * Builds the table of tracks from JSON text and works out segment addresses and the track that
 * follows another. LoadTracksTable reads the optional loader distances, then passes each element
 * of the required track list to ReadTrack. A fault found by a reader is thrown as TableError and
 * caught in the loader, which logs it and returns null, discarding what was read so far.
 */
#include "core/data/track_props.h"

#include "core/data/table_reading.h"

#include <array>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/engine/log.h"

using nlohmann::json;

// These spellings become part of segment addresses and also appear in kSegmentTypes, so a renamed
// type must change in both places. A value outside the enum falls through to "Main".
const char* SegmentTypeName(SegmentType type) {
    switch (type) {
        case SegmentType::Main: return "Main";
        case SegmentType::Landscape: return "Landscape";
        case SegmentType::Clouds: return "Clouds";
        case SegmentType::Items: return "Items";
    }
    return "Main";
}

// Cycles through 1 to trackCount - 1: with 4 tracks, 1 goes to 2, 2 to 3, and 3 back to 1. Track 0
// leads to 1 but is not returned to.
int NextTrackOnTheRoad(int track, int trackCount) { return track + 1 > trackCount - 1 ? 1 : track + 1; }

// Prefix "City/", Clouds and 3 give "City/Clouds_3". Nothing is put between prefix and type name,
// so a separator must be part of the prefix.
std::string SegmentAddress(std::string_view prefix, SegmentType type, int index) {
    std::string out(prefix);
    out += SegmentTypeName(type);
    out += '_';
    out += std::to_string(index);
    return out;
}

namespace {

using namespace table_reading;

// The index of a name is cast to the enum in ReadTrack, so both arrays must keep the order of the
// enum values.
constexpr std::array<const char*, 3> kStates = {"Locked", "Unlocked", "Purchased"};
constexpr std::array<const char*, 4> kSegmentTypes = {"Main", "Landscape", "Clouds", "Items"};

// Returns -1 for an unknown name, which callers must test before casting. The match is
// case-sensitive.
template <size_t N>
int NameIndex(const std::string& name, const std::array<const char*, N>& names) {
    for (size_t i = 0; i < N; ++i) {
        if (name == names[i]) return int(i);
    }
    return -1;
}

TrackProps ReadTrack(const json& j, const std::string& w) {
    TrackProps t;
    t.trackTheme = Text(Need(j, "trackTheme", w), w + ".trackTheme");
    t.trackTitleImage = Text(Need(j, "trackTitleImage", w), w + ".trackTitleImage");
    if (j.contains("trackFolder")) t.trackFolder = Text(j["trackFolder"], w + ".trackFolder");
    t.segmentsPrefabPrefix = Text(Need(j, "segmentsPrefabPrefix", w), w + ".segmentsPrefabPrefix");
    const json& counts = Need(j, "segmentsCount", w);
    // At least one segment type must be given; types left out get no entry in segmentsCount.
    if (!counts.is_object() || counts.empty()) Fail(w + ".segmentsCount", "expected an object of counts");
    for (const auto& [name, count] : counts.items()) {
        const int type = NameIndex(name, kSegmentTypes);
        if (type < 0) Fail(w + ".segmentsCount", "unknown segment type \"" + name + "\"");
        // The minimum of 1 refuses a count of zero, so a type without segments has to be omitted.
        t.segmentsCount.Set(static_cast<SegmentType>(type), Int(count, w + ".segmentsCount." + name, 1));
    }
    const std::string state = Text(Need(j, "TrackState", w), w + ".TrackState");
    const int s = NameIndex(state, kStates);
    if (s < 0) Fail(w + ".TrackState", "unknown state \"" + state + "\"");
    t.TrackState = static_cast<TrackState>(s);
    t.ExpToUnlock = Int(Need(j, "ExpToUnlock", w), w + ".ExpToUnlock", 0);
    const json& start = Need(j, "carStartPosition", w);
    if (!start.is_array() || start.size() != 3) Fail(w + ".carStartPosition", "expected [x, y, z]");
    for (int i = 0; i < 3; ++i) t.carStartPosition[i] = Float(start[size_t(i)], w + ".carStartPosition");
    return t;
}

}  // namespace

std::unique_ptr<TracksSegmentsScriptableObject> LoadTracksTable(std::string_view jsonText, std::string* error) {
    auto fail = [&](const std::string& why) {
        engine::Debug::LogError("track table: " + why);
        if (error) *error = why;
    };
    const json j = json::parse(jsonText, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        fail("not a JSON object");
        return nullptr;
    }
    auto table = std::make_unique<TracksSegmentsScriptableObject>();
    table->name = "TracksSegments";
    try {
        // The section may be missing, which keeps the default distances, but once present it must
        // hold all four.
        if (const auto it = j.find("LoaderProps"); it != j.end()) {
            const json& p = *it;
            table->LoaderProps.distanceThresholdLoad =
                Float(Need(p, "distanceThresholdLoad", "LoaderProps"), "LoaderProps");
            table->LoaderProps.distanceThresholdUnload =
                Float(Need(p, "distanceThresholdUnload", "LoaderProps"), "LoaderProps");
            table->LoaderProps.distanceThresholdShow =
                Float(Need(p, "distanceThresholdShow", "LoaderProps"), "LoaderProps");
            table->LoaderProps.distanceThresholdHide =
                Float(Need(p, "distanceThresholdHide", "LoaderProps"), "LoaderProps");
        }
        // Unlike LoaderProps, the track list is mandatory and may not be empty. Its order is kept,
        // so a track's position in the JSON is its index in tracksProps.
        const json& tracks = Need(j, "tracksProps", "track table");
        if (!tracks.is_array() || tracks.empty()) Fail("tracksProps", "expected at least one track");
        for (size_t i = 0; i < tracks.size(); ++i)
            table->tracksProps.push_back(ReadTrack(tracks[i], "tracksProps[" + std::to_string(i) + "]"));
    } catch (const TableError& e) {
        fail(e.what());
        return nullptr;
    } catch (const json::exception& e) {
        fail(e.what());
        return nullptr;
    }
    return table;
}
