#include "content/tracks/track_segments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/streaming/asset_streaming.h"
#include "content/cars/car_templates.h"
#include "track/track_finish_line.h"
#include "vehicle/game_over_detectors.h"

namespace content {
namespace {

using engine::GameObject;

constexpr float kPi = 3.14159265f;
constexpr int kMinSegmentLength = 180;  // m; longer than the loaders' look-ahead
constexpr int kMaxSegmentLength = 260;
constexpr float kRunUp = 30.0f;           // m of flat road opening every track
constexpr float kSkirtDepth = 4.0f;       // m the road's sides reach down
constexpr float kLandscapeStep = 4.0f;    // m between the background's rows
constexpr float kItemSpacing = 40.0f;     // m between pickup slots
constexpr float kCloudSpacing = 50.0f;    // m between clouds, on average
constexpr float kTrapHalfWidth = 150.0f;  // m either side of the road the fall trap reaches
constexpr float kTrapHeight = 10.0f;

uint64_t SegmentSeed(int track, SegmentType type, int index) {
    return (uint64_t(uint32_t(track)) << 40) ^ (uint64_t(uint32_t(type)) << 32) ^ uint64_t(uint32_t(index)) ^
           0x5eed5eed00000000ull;
}

// A hump with `waves` crests over s in [0, 1]: sin^4 is zero, level and without curvature at
// both ends, so neighbouring background pieces meet without a crease.
float Hump(float s, int waves) {
    const float x = std::sin(kPi * float(waves) * s);
    return x * x * x * x;
}

// A step from 0 to 1, likewise level and straight at both ends.
float Ease(float s) { return s * s * s * (s * (6.0f * s - 15.0f) + 10.0f); }

RoadProfile GenerateMainProfile(int track, int index) {
    engine::Rng rng(SegmentSeed(track, SegmentType::Main, index));
    RoadProfile p;
    const int length = rng.Range(kMinSegmentLength, kMaxSegmentLength + 1);
    p.length = float(length);
    const float flat = index == 0 ? kRunUp : 0.0f;
    const float span = p.length - flat;

    // A few raised-cosine waves of random sizes and one or two crests each, and a net rise or
    // fall that weighs more on later tracks, whose hills are longer and higher. The sum is then scaled so that its
    // steepest grade is a set share of the track's limit, unless its tightest crest or dip would then be sharper than
    // the track allows: a car is thrown off a crest above sqrt(g·r) and bottoms out in a dip that is too tight for its
    // speed.
    struct Term {
        int waves;
        float size;
    };
    std::vector<Term> terms;
    const int termCount = 1 + rng.Range(0, 3);
    for (int k = 0; k < termCount; ++k) terms.push_back({rng.Range(1, 3), rng.Range(-1.0f, 1.0f)});
    const float climbSign = rng.Value() < 0.35f ? -1.0f : 1.0f;
    const float climb = climbSign * rng.Range(0.5f, 1.0f) * (0.5f + 0.6f * float(track));
    const float targetGrade = MaxRoadGrade(track) * rng.Range(0.6f, 1.0f);

    const int samples = int(std::lround(p.length / kProfileStep));
    p.heights.assign(size_t(samples) + 1, 0.0f);
    for (int i = 0; i <= samples; ++i) {
        const float z = float(i) * kProfileStep;
        if (z <= flat) continue;
        const float s = std::min((z - flat) / span, 1.0f);
        float h = climb * Ease(s);
        for (const Term& t : terms) h += t.size * 0.5f * (1.0f - std::cos(2.0f * kPi * float(t.waves) * s));
        p.heights[size_t(i)] = h;
    }
    p.heights.front() = 0.0f;
    const float steepest = p.MaxGrade();
    const float sharpest = p.MaxCurvature();
    if (steepest > 1e-6f) {
        float scale = targetGrade / steepest;
        if (sharpest * scale > 1.0f / MinBendRadius(track)) scale = 1.0f / (MinBendRadius(track) * sharpest);
        for (float& h : p.heights) h *= scale;
    }
    return p;
}

// Colours of each track's ground, by track index (the last repeats).
engine::Color GroundColour(int track) {
    static const std::array<engine::Color, 6> colours = {{{0.45f, 0.7f, 0.35f},
                                                          {0.35f, 0.62f, 0.25f},
                                                          {0.85f, 0.72f, 0.45f},
                                                          {0.2f, 0.45f, 0.2f},
                                                          {0.5f, 0.5f, 0.52f},
                                                          {0.9f, 0.93f, 0.97f}}};
    return colours[size_t(std::clamp(track, 0, int(colours.size()) - 1))];
}

engine::Color Darker(engine::Color c) { return {c.r * 0.85f, c.g * 0.85f, c.b * 0.85f, c.a}; }

std::shared_ptr<render::Material> MakeMaterial(std::string name, engine::Color colour) {
    auto m = std::make_shared<render::Material>("Lit", std::move(name));
    m->SetColor(colour);
    return m;
}

// What every segment of one track shares.
struct TrackContent {
    TrackLayout layout;
    std::string prefix;
    glm::vec3 carStart{0.0f};
    std::shared_ptr<render::Material> asphalt, verge, landscape, cloud;
    std::shared_ptr<render::Mesh> cloudMesh;
    SegmentFactory addSegment;
};

std::shared_ptr<render::Mesh> UnitBox() {
    // Eight corners are enough for a cloud: it is soft-shaded anyway.
    const std::vector<glm::vec3> v = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                      {-0.5f, 0.5f, -0.5f},  {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                      {0.5f, 0.5f, 0.5f},    {-0.5f, 0.5f, 0.5f}};
    const std::vector<uint32_t> idx = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                       3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5};
    auto mesh = std::make_shared<render::Mesh>("Cloud");
    mesh->SetVertices(v);
    if (!mesh->SetTriangles(idx)) engine::Debug::LogError("track content: cloud mesh refused");
    mesh->RecalculateNormals();
    return mesh;
}

// Quads between consecutive rows of `columns` vertices, facing up (or the other way).
void StripTriangles(std::vector<uint32_t>& out, int rows, int columns, int first, int last, uint32_t base = 0,
                    bool flip = false) {
    for (int r = 0; r + 1 < rows; ++r) {
        for (int c = first; c < last; ++c) {
            const uint32_t a = base + uint32_t(r * columns + c), b = a + 1, d = a + uint32_t(columns), e = d + 1;
            if (flip) {
                out.insert(out.end(), {a, b, d, b, e, d});
            } else {
                out.insert(out.end(), {a, d, b, b, d, e});
            }
        }
    }
}

engine::Transform& AddConnectionPoint(GameObject& root, glm::vec3 end) {
    GameObject& cp = GameObject::Create("ConnectionPoint", &root.transform());
    cp.transform().SetLocalPosition(end);
    return cp.transform();
}

void BuildMain(GameObject& root, const TrackContent& c, int index) {
    const RoadProfile& p = c.layout.main[size_t(index)];
    const int rows = int(p.heights.size());

    // Collider: the road and its verges as one flat-across strip.
    std::vector<glm::vec3> ground;
    ground.reserve(size_t(rows) * 2);
    // Mesh: verge, paved road, verge on top (columns 0..3), the side skirts below (4, 5).
    constexpr int kColumns = 6;
    std::vector<glm::vec3> vertices;
    vertices.reserve(size_t(rows) * kColumns);
    for (int r = 0; r < rows; ++r) {
        const float z = std::min(float(r) * kProfileStep, p.length);
        const float y = p.heights[size_t(r)];
        ground.push_back({-kGroundHalfWidth, y, z});
        ground.push_back({kGroundHalfWidth, y, z});
        vertices.insert(vertices.end(), {{-kGroundHalfWidth, y, z},
                                         {-kRoadHalfWidth, y, z},
                                         {kRoadHalfWidth, y, z},
                                         {kGroundHalfWidth, y, z},
                                         {-kGroundHalfWidth, y - kSkirtDepth, z},
                                         {kGroundHalfWidth, y - kSkirtDepth, z}});
    }
    std::vector<uint32_t> groundIdx, paved, sides;
    StripTriangles(groundIdx, rows, 2, 0, 1);
    StripTriangles(paved, rows, kColumns, 1, 2);
    StripTriangles(sides, rows, kColumns, 0, 1);
    StripTriangles(sides, rows, kColumns, 2, 3);
    for (int r = 0; r + 1 < rows; ++r) {
        const uint32_t row = uint32_t(r * kColumns), next = row + kColumns;
        // Left skirt faces -x, right skirt +x.
        sides.insert(sides.end(), {row + 4, next + 0, row + 0, row + 4, next + 4, next + 0});
        sides.insert(sides.end(), {row + 5, row + 3, next + 3, row + 5, next + 3, next + 5});
    }

    GameObject& road = GameObject::Create("Road", &root.transform());
    road.layer = kGroundLayer;
    road.AddComponent<physics::MeshCollider>().SetMesh(std::move(ground), std::move(groundIdx));
    auto mesh = std::make_shared<render::Mesh>("Road");
    mesh->SetVertices(vertices);
    mesh->SetSubMeshCount(2);
    if (!mesh->SetTriangles(paved, 0) || !mesh->SetTriangles(sides, 1)) {
        engine::Debug::LogError("track content: road mesh of " + root.name + " refused");
    }
    mesh->RecalculateNormals();
    road.AddComponent<render::MeshFilter>().SetSharedMesh(std::move(mesh));
    // The ground takes the shadows of what stands on it and casts none itself.
    auto& roadRenderer = road.AddComponent<render::MeshRenderer>();
    roadRenderer.SetSharedMaterials({c.asphalt, c.verge});
    roadRenderer.shadowCastingMode = render::ShadowCastingMode::Off;

    if (index == 0) {
        GameObject& start = GameObject::Create("StartPosition", &root.transform());
        const float z = std::clamp(c.carStart.z, 2.0f, kRunUp - 2.0f);
        start.transform().SetLocalPosition({0.0f, p.HeightAt(z) + 0.5f, z});
    }
    // A car that leaves the road falls into this volume well below it, and the run ends there
    // instead of the car falling for ever.
    GameObject& trap = GameObject::Create("FallTrap", &root.transform());
    trap.layer = kTrapLayer;
    auto& volume = trap.AddComponent<physics::BoxCollider>();
    volume.SetIsTrigger(true);
    volume.SetSize({2.0f * kTrapHalfWidth, kTrapHeight, p.length});
    const float lowest = *std::min_element(p.heights.begin(), p.heights.end());
    volume.SetCenter({0.0f, lowest - kTrapDrop - 0.5f * kTrapHeight, 0.5f * p.length});
    trap.AddComponent<GameOverOnTrigger>().triggerMask = physics::LayerMask(1u << kCarLayer);

    // The intro ends where its road does: the volume stands just short of the last join, so a
    // car crosses it while still on the road.
    if (c.layout.trackIndex == kFinishLineTrack && index + 1 == int(c.layout.main.size())) {
        GameObject& line = GameObject::Create("FinishLine", &root.transform());
        // Out of every ray's way (the wheels', the spawner's, the roof check's); it still meets the car.
        line.layer = physics::kIgnoreRaycastLayer;
        auto& box = line.AddComponent<physics::BoxCollider>();
        box.SetIsTrigger(true);
        box.SetSize({2.0f * kGroundHalfWidth, kFinishLineHeight, kFinishLineDepth});
        const float z = p.length - kFinishLineDepth;
        box.SetCenter({0.0f, p.HeightAt(z) + 0.5f * kFinishLineHeight, z});
        line.AddComponent<TrackFinishLine>().triggerMask = physics::LayerMask(1u << kCarLayer);
    }

    engine::Transform& cp = AddConnectionPoint(root, {0.0f, p.endHeight(), p.length});
    if (c.addSegment) c.addSegment(root, SegmentType::Main, c.layout.trackIndex, index, &cp);
}

// The stretch of road a non-Main segment lies over, in its own frame.
struct Span {
    float z0 = 0.0f, length = 0.0f, y0 = 0.0f;
    float HeightAt(const TrackLayout& layout, float z) const { return layout.RoadHeightAt(z0 + z) - y0; }
};

Span SpanOf(const TrackLayout& layout, int index, int count) {
    Span s;
    s.z0 = layout.SpanStartZ(index, count);
    s.length = layout.SpanStartZ(index + 1, count) - s.z0;
    s.y0 = layout.RoadHeightAt(s.z0);
    return s;
}

void BuildLandscape(GameObject& root, const TrackContent& c, int index, int count) {
    const TrackLayout& layout = c.layout;
    const Span span = SpanOf(layout, index, count);
    engine::Rng rng(SegmentSeed(layout.trackIndex, SegmentType::Landscape, index));
    // Hills behind the road (the camera looks from +x), level with the road at both ends so
    // neighbouring pieces meet.
    const float hillSize = 6.0f + 4.0f * float(layout.trackIndex);
    const int waves = 1 + rng.Range(0, 3);
    const float phaseShare = rng.Range(0.6f, 1.0f);
    struct Column {
        float x, lift, hill;
    };
    constexpr std::array<Column, 5> kColumns = {{{-6.5f, -0.5f, 0.0f},
                                                 {-12.0f, 0.5f, 0.3f},
                                                 {-25.0f, 2.0f, 0.6f},
                                                 {-45.0f, 6.0f, 1.0f},
                                                 {-70.0f, 10.0f, 1.3f}}};
    const int rows = std::max(2, int(std::ceil(span.length / kLandscapeStep)) + 1);
    std::vector<glm::vec3> vertices;
    vertices.reserve(size_t(rows) * kColumns.size());
    for (int r = 0; r < rows; ++r) {
        const float z = std::min(float(r) * kLandscapeStep, span.length);
        const float s = span.length > 0.0f ? z / span.length : 0.0f;
        const float road = span.HeightAt(layout, z);
        const float hill = hillSize * phaseShare * Hump(s, waves);
        for (const Column& col : kColumns) vertices.push_back({col.x, road + col.lift + col.hill * hill, z});
    }
    std::vector<uint32_t> idx;
    // Columns run toward -x, so the strip's own winding faces down: flip it.
    StripTriangles(idx, rows, int(kColumns.size()), 0, int(kColumns.size()) - 1, 0, true);
    GameObject& hills = GameObject::Create("Hills", &root.transform());
    auto mesh = std::make_shared<render::Mesh>("Hills");
    mesh->SetVertices(vertices);
    if (!mesh->SetTriangles(idx)) engine::Debug::LogError("track content: landscape mesh of " + root.name + " refused");
    mesh->RecalculateNormals();
    hills.AddComponent<render::MeshFilter>().SetSharedMesh(std::move(mesh));
    auto& hillsRenderer = hills.AddComponent<render::MeshRenderer>();
    hillsRenderer.SetSharedMaterial(c.landscape);
    hillsRenderer.shadowCastingMode = render::ShadowCastingMode::Off;

    engine::Transform& cp = AddConnectionPoint(root, {0.0f, span.HeightAt(layout, span.length), span.length});
    if (c.addSegment) c.addSegment(root, SegmentType::Landscape, layout.trackIndex, index, &cp);
}

void BuildClouds(GameObject& root, const TrackContent& c, int index, int count) {
    const TrackLayout& layout = c.layout;
    const Span span = SpanOf(layout, index, count);
    engine::Rng rng(SegmentSeed(layout.trackIndex, SegmentType::Clouds, index));
    const int clouds = std::max(1, int(span.length / kCloudSpacing));
    for (int i = 0; i < clouds; ++i) {
        const float z = (float(i) + rng.Range(0.1f, 0.9f)) * span.length / float(clouds);
        GameObject& cloud = GameObject::Create("Cloud", &root.transform());
        cloud.transform().SetLocalPosition(
            {rng.Range(-90.0f, -20.0f), span.HeightAt(layout, z) + rng.Range(35.0f, 70.0f), z});
        cloud.transform().SetLocalScale({rng.Range(8.0f, 20.0f), rng.Range(2.0f, 5.0f), rng.Range(10.0f, 30.0f)});
        cloud.AddComponent<render::MeshFilter>().SetSharedMesh(c.cloudMesh);
        auto& cloudRenderer = cloud.AddComponent<render::MeshRenderer>();
        cloudRenderer.SetSharedMaterial(c.cloud);
        cloudRenderer.shadowCastingMode = render::ShadowCastingMode::Off;
        cloudRenderer.receiveShadows = false;
    }
    engine::Transform& cp = AddConnectionPoint(root, {0.0f, span.HeightAt(layout, span.length), span.length});
    if (c.addSegment) c.addSegment(root, SegmentType::Clouds, layout.trackIndex, index, &cp);
}

void BuildItems(GameObject& root, const TrackContent& c, int index, int count) {
    const TrackLayout& layout = c.layout;
    const Span span = SpanOf(layout, index, count);
    // Empty slots a metre above the road; the pickup code decides what goes where.
    for (float z = kItemSpacing * 0.5f; z < span.length; z += kItemSpacing) {
        if (span.z0 + z < kRunUp) continue;  // nothing on the start line
        GameObject& slot = GameObject::Create("ItemSlot", &root.transform());
        slot.transform().SetLocalPosition({0.0f, span.HeightAt(layout, z) + 1.0f, z});
    }
    engine::Transform& cp = AddConnectionPoint(root, {0.0f, span.HeightAt(layout, span.length), span.length});
    if (c.addSegment) c.addSegment(root, SegmentType::Items, layout.trackIndex, index, &cp);
}

}  // namespace

float MaxRoadGrade(int trackIndex) { return 0.10f + 0.07f * float(std::clamp(trackIndex, 0, 5)); }

float MinBendRadius(int trackIndex) { return 40.0f + 260.0f / float(1 + std::clamp(trackIndex, 0, 5)); }

float RoadProfile::HeightAt(float z) const {
    if (heights.empty()) return 0.0f;
    const float u = std::clamp(z, 0.0f, length) / kProfileStep;
    const size_t i = std::min(size_t(u), heights.size() - 1);
    if (i + 1 >= heights.size()) return heights.back();
    const float f = u - float(i);
    return heights[i] + (heights[i + 1] - heights[i]) * f;
}

float RoadProfile::MaxCurvature() const {
    float sharpest = 0.0f;
    for (size_t i = 1; i + 1 < heights.size(); ++i) {
        const float bend = heights[i + 1] - 2.0f * heights[i] + heights[i - 1];
        sharpest = std::max(sharpest, std::abs(bend) / (kProfileStep * kProfileStep));
    }
    return sharpest;
}

float RoadProfile::MaxGrade() const {
    float steepest = 0.0f;
    for (size_t i = 1; i < heights.size(); ++i) {
        steepest = std::max(steepest, std::abs(heights[i] - heights[i - 1]) / kProfileStep);
    }
    return steepest;
}

float TrackLayout::RoadHeightAt(float z) const {
    if (main.empty()) return 0.0f;
    const auto it = std::upper_bound(startZ.begin(), startZ.end(), z);
    const size_t j = it == startZ.begin() ? 0 : size_t(it - startZ.begin()) - 1;
    return startY[j] + main[j].HeightAt(z - startZ[j]);
}

float TrackLayout::SpanStartZ(int index, int count) const {
    const int mains = int(main.size());
    if (count < 1 || mains == 0 || index <= 0) return 0.0f;
    if (index >= count) return totalLength;
    // Exact integers, so spans that cover whole Main segments end exactly on their joins.
    const long long scaled = (long long)index * mains;
    const size_t j = size_t(scaled / count);
    const float share = float(scaled % count) / float(count);
    return startZ[j] + share * main[j].length;
}

TrackLayout GenerateTrackLayout(int trackIndex, const TrackProps& row) {
    TrackLayout layout;
    layout.trackIndex = trackIndex;
    const int* count = row.segmentsCount.Find(SegmentType::Main);
    if (!count || *count < 1) return layout;
    float z = 0.0f, y = 0.0f;
    for (int i = 0; i < *count; ++i) {
        layout.startZ.push_back(z);
        layout.startY.push_back(y);
        layout.main.push_back(GenerateMainProfile(trackIndex, i));
        z += layout.main.back().length;
        y += layout.main.back().endHeight();
    }
    layout.totalLength = z;
    layout.endHeight = y;
    return layout;
}

void RegisterTrackSegments(engine::Engine& engine, streaming::AssetStreaming& streaming,
                           const TracksSegmentsScriptableObject& tracks, SegmentFactory addSegmentComponent) {
    (void)engine;  // layer names live with the current engine, which is this one
    physics::Physics::SetLayerName(kGroundLayer, "Ground");
    physics::Physics::SetLayerName(kTrapLayer, "Trap");
    auto asphalt = MakeMaterial("Asphalt", {0.25f, 0.25f, 0.27f});
    auto cloud = MakeMaterial("Cloud", {1.0f, 1.0f, 1.0f, 0.9f});
    auto cloudMesh = UnitBox();

    for (int t = 0; t < int(tracks.tracksProps.size()); ++t) {
        const TrackProps& row = tracks.tracksProps[size_t(t)];
        auto content = std::make_shared<TrackContent>();
        content->layout = GenerateTrackLayout(t, row);
        if (content->layout.main.empty()) {
            engine::Debug::LogError("track content: track " + std::to_string(t) + " ('" + row.segmentsPrefabPrefix +
                                    "') has no Main segments; none of its segments are made");
            continue;
        }
        content->prefix = row.segmentsPrefabPrefix;
        content->carStart = row.carStartPosition;
        content->asphalt = asphalt;
        content->verge = MakeMaterial(row.segmentsPrefabPrefix + "Verge", GroundColour(t));
        content->landscape = MakeMaterial(row.segmentsPrefabPrefix + "Landscape", Darker(GroundColour(t)));
        content->cloud = cloud;
        content->cloudMesh = cloudMesh;
        content->addSegment = addSegmentComponent;

        for (SegmentType type : {SegmentType::Main, SegmentType::Landscape, SegmentType::Clouds, SegmentType::Items}) {
            const int* found = row.segmentsCount.Find(type);
            if (!found || *found < 1) {
                engine::Debug::LogWarning("track content: track " + std::to_string(t) + " has no " +
                                          std::string(SegmentTypeName(type)) + " segments");
                continue;
            }
            const int count = *found;
            for (int i = 0; i < count; ++i) {
                std::shared_ptr<const TrackContent> shared = content;
                engine::TemplateFactory build;
                switch (type) {
                    case SegmentType::Main:
                        build = [shared, i](GameObject& root) { BuildMain(root, *shared, i); };
                        break;
                    case SegmentType::Landscape:
                        build = [shared, i, count](GameObject& root) { BuildLandscape(root, *shared, i, count); };
                        break;
                    case SegmentType::Clouds:
                        build = [shared, i, count](GameObject& root) { BuildClouds(root, *shared, i, count); };
                        break;
                    case SegmentType::Items:
                        build = [shared, i, count](GameObject& root) { BuildItems(root, *shared, i, count); };
                        break;
                }
                streaming.Register(SegmentAddress(row.segmentsPrefabPrefix, type, i), std::move(build));
            }
        }
    }
}

}  // namespace content
