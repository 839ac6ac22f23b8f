#pragma once
// The tracks' content, generated: for every row of the track table and every segment type it
// lists, one streaming address "<prefix><Type>_<index>" (such as "Desert_Main_3") whose template
// is built on demand, always the same for the same track, type and index.
//
// - Main: the road. A smooth hilly height profile along +z, 12 m wide, as a mesh and a triangle
//   collider on the "Ground" layer. It starts at the segment's origin and ends level at the child
//   "ConnectionPoint" (whose height is the end height), so any segment joins any other; segment 0
//   of a track opens with a flat run-up holding the child "StartPosition". Later tracks are
//   hillier and steeper: each track has a steepest grade and a tightest crest no segment exceeds.
// - Landscape, Clouds, Items: laid over the same road. A track's segments of such a type split
//   its road into equal shares of Main segments (with as many as Main, one per Main segment; with
//   one, the whole track), so their connection points fall on the road's own: background hills
//   behind the road, clouds above it, and empty "ItemSlot" markers on it for the pickups.
//
// Each built template is handed to the track code through the SegmentFactory hook, which adds
// the segment component.

#include <string>
#include <string_view>
#include <vector>

#include "core/data/track_props.h"
#include "track/segment_factory.h"

namespace engine {
class Engine;
}
namespace streaming {
class AssetStreaming;
}

namespace content {

// Layer of every road collider; named "Ground" when the segments are registered.
constexpr int kGroundLayer = 8;
// Layer of the fall traps under the road; named "Trap" when the segments are registered.
constexpr int kTrapLayer = 12;
// How far below a segment's lowest road point its fall trap lies (m).
constexpr float kTrapDrop = 25.0f;
// Road collider half-width (m); the paved part is kRoadHalfWidth either side of x = 0.
constexpr float kGroundHalfWidth = 6.0f;
constexpr float kRoadHalfWidth = 4.0f;
// Spacing of the road profile's samples along z (m).
constexpr float kProfileStep = 1.0f;

// The track whose last Main segment ends in a finish line: the intro.
constexpr int kFinishLineTrack = 0;
// The finish line's volume: across the road and its verges, tall enough for a car in the air (m).
constexpr float kFinishLineHeight = 12.0f;
constexpr float kFinishLineDepth = 2.0f;

// The steepest grade (rise over run) a track's road reaches; grows with the track index.
float MaxRoadGrade(int trackIndex);
// The tightest crest or dip of a track's road, as a radius (m); shrinks with the track index.
float MinBendRadius(int trackIndex);

// One Main segment's road: heights at every kProfileStep from z = 0 to z = length, starting at 0.
struct RoadProfile {
    float length = 0.0f;
    std::vector<float> heights;

    float endHeight() const { return heights.empty() ? 0.0f : heights.back(); }
    // Linear between samples; clamped to the ends.
    float HeightAt(float z) const;
    // Steepest grade between neighbouring samples.
    float MaxGrade() const;
    // Sharpest bend (1 / radius, 1/m) over three neighbouring samples.
    float MaxCurvature() const;
};

// A track's roads one after another, in the track's own frame (segment 0 starts at the origin).
struct TrackLayout {
    int trackIndex = 0;
    std::vector<RoadProfile> main;
    std::vector<float> startZ;  // z of each Main segment's start
    std::vector<float> startY;  // height of each Main segment's start
    float totalLength = 0.0f;
    float endHeight = 0.0f;

    // Road height at a z of the track's frame; clamped to the track's ends.
    float RoadHeightAt(float z) const;
    // Where a segment of a type with `count` segments begins: segment `index` of `count` starts
    // after index × (Main count / count) Main segments (possibly a share of one).
    float SpanStartZ(int index, int count) const;
};

// The road of one track row, deterministic for (track index, segment index). Empty `main` when
// the row has no Main segments.
TrackLayout GenerateTrackLayout(int trackIndex, const TrackProps& row);

// Registers every address of every row and type. A row without Main segments is skipped with an
// error in the log (nothing of it can be laid); a type missing from a row is only noted.
void RegisterTrackSegments(engine::Engine& engine, streaming::AssetStreaming& streaming,
                           const TracksSegmentsScriptableObject& tracks, SegmentFactory addSegmentComponent);

}  // namespace content
