#include "content/tracks/track_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/cars/car_templates.h"
#include "core/data/track_props.h"
#include "platform/engine/file_io.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "vehicle/game_manager.h"
#include "platform/streaming/asset_streaming.h"
#include "track/track_finish_line.h"
#include "tests/support/test_world.h"

namespace {

using engine::GameObject;

std::unique_ptr<TracksSegmentsScriptableObject> GameTracks() {
    const auto text = engine::ReadFile(std::string(TW_ASSETS_DIR) + "/tracks.json");
    if (!text) return nullptr;
    return LoadTracksTable(*text);
}

// What the track code was handed for one built segment.
struct Handed {
    SegmentType type;
    int track, index;
    glm::vec3 connection;
};

// A physics world with the game's track content registered through the streaming catalogue.
class TrackContent : public testing::Test {
protected:
    TrackContent() : streaming(world.engine()) { world.engine().AddSubsystem(&streaming); }
    ~TrackContent() override { world.engine().RemoveSubsystem(&streaming); }

    void Register(const TracksSegmentsScriptableObject& tracks) {
        content::RegisterTrackSegments(
            world.engine(), streaming, tracks,
            [this](GameObject& root, SegmentType type, int track, int index, engine::Transform* cp) {
                handed[root.name] = {type, track, index, cp ? cp->localPosition() : glm::vec3(-1.0f)};
            });
    }

    // Fetches an address the way the track loader does and makes a copy at `position`.
    GameObject* Fetch(const std::string& address, glm::vec3 position) {
        auto handle = streaming.LoadTemplateAsync(address);
        for (int i = 0; i < 5 && !handle.IsDone(); ++i) world.Step();
        if (handle.Status() != streaming::AsyncOperationStatus::Succeeded || !handle.Template()) return nullptr;
        GameObject* made = handle.Template()->Instantiate(nullptr, position);
        streaming.Release(handle);
        return made;
    }

    // Road height under (x, z) by a ray from high above; NaN when nothing is hit.
    static float GroundAt(float x, float z, float top = 500.0f) {
        physics::RaycastHit hit;
        if (!physics::Physics::Raycast({x, top, z}, {0, -1, 0}, hit, 2.0f * top,
                                       physics::LayerMask(1u << content::kGroundLayer))) {
            return std::nanf("");
        }
        return hit.point.y;
    }

    static glm::vec3 Connection(const GameObject& root) {
        engine::Transform* cp = root.transform().Find("ConnectionPoint");
        return cp ? cp->position() : glm::vec3(std::nanf(""));
    }

    tw_test::TestWorld world;
    streaming::AssetStreaming streaming;
    std::map<std::string, Handed> handed;
};

constexpr std::array<SegmentType, 4> kTypes = {SegmentType::Main, SegmentType::Landscape, SegmentType::Clouds,
                                               SegmentType::Items};

// Every address of every track and type resolves and builds, handing the track code the right
// identity and a connection point; nothing else is in the catalogue.
TEST_F(TrackContent, EveryAddressOfTheTableResolvesAndBuildsItsOwnSegment) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    Register(*tracks);
    size_t expected = 0;
    for (int t = 0; t < int(tracks->tracksProps.size()); ++t) {
        const TrackProps& row = tracks->tracksProps[size_t(t)];
        for (SegmentType type : kTypes) {
            const int* count = row.segmentsCount.Find(type);
            ASSERT_TRUE(count) << row.segmentsPrefabPrefix;
            expected += size_t(*count);
            for (int i = 0; i < *count; ++i) {
                const std::string address = SegmentAddress(row.segmentsPrefabPrefix, type, i);
                ASSERT_TRUE(streaming.CanResolve(address)) << address;
                GameObject* made = Fetch(address, {0, 0, 0});
                ASSERT_NE(made, nullptr) << address;
                EXPECT_EQ(made->name, address);
                ASSERT_TRUE(handed.count(address)) << address;
                const Handed& h = handed[address];
                EXPECT_EQ(std::tie(h.type, h.track, h.index), std::tie(type, t, i)) << address;
                EXPECT_GT(h.connection.z, 50.0f) << address;
                world.engine().DestroyImmediate(made);
            }
            EXPECT_FALSE(streaming.CanResolve(SegmentAddress(row.segmentsPrefabPrefix, type, *count)));
        }
    }
    EXPECT_EQ(streaming.catalogueSize(), expected);
}

// Each track laid out end to end as the loaders place it: the road is continuous and level at
// every join, never steeper than the track allows, and every other type's pieces start on the
// road and end where the road's segments do.
TEST_F(TrackContent, SegmentsJoinLevelAndOtherTypesFollowTheRoad) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    Register(*tracks);
    for (int t = 0; t < int(tracks->tracksProps.size()); ++t) {
        const TrackProps& row = tracks->tracksProps[size_t(t)];
        const float laneX = 300.0f * float(t);
        std::vector<GameObject*> made;
        std::vector<glm::vec3> joins;  // world start of every Main segment, then the track's end
        glm::vec3 at{laneX, 0.0f, 0.0f};
        const int mains = *row.segmentsCount.Find(SegmentType::Main);
        for (int i = 0; i < mains; ++i) {
            GameObject* seg = Fetch(SegmentAddress(row.segmentsPrefabPrefix, SegmentType::Main, i), at);
            ASSERT_NE(seg, nullptr);
            made.push_back(seg);
            joins.push_back(at);
            auto* collider = seg->GetComponentInChildren<physics::MeshCollider>();
            ASSERT_NE(collider, nullptr);
            EXPECT_EQ(collider->gameObject().layer, content::kGroundLayer);
            // Level at both ends: the first and last two rows of the profile share their heights.
            const auto& v = collider->vertices();
            ASSERT_GE(v.size(), 8u);
            EXPECT_NEAR(v[0].y, 0.0f, 1e-5f);
            EXPECT_NEAR(v[2].y - v[0].y, 0.0f, 0.01f) << "start slope of track " << t << " segment " << i;
            EXPECT_NEAR(v[v.size() - 1].y - v[v.size() - 3].y, 0.0f, 0.01f)
                << "end slope of track " << t << " segment " << i;
            EXPECT_NEAR(seg->transform().Find("ConnectionPoint")->localPosition().y, v.back().y, 1e-5f);
            at = Connection(*seg);
        }
        joins.push_back(at);
        physics::Physics::SyncTransforms();

        // Continuous road: no step between neighbouring metres, across joins too.
        const float limit = content::MaxRoadGrade(t) + 0.01f;
        float previous = GroundAt(laneX, 0.25f);
        for (float z = 1.25f; z < at.z - 0.5f; z += 1.0f) {
            const float h = GroundAt(laneX, z);
            ASSERT_FALSE(std::isnan(h)) << "hole in track " << t << " at z " << z;
            EXPECT_LE(std::abs(h - previous), limit) << "track " << t << " at z " << z;
            previous = h;
        }
        for (size_t j = 1; j + 1 < joins.size(); ++j) {
            EXPECT_NEAR(GroundAt(laneX, joins[j].z - 0.3f), joins[j].y, 0.01f);
            EXPECT_NEAR(GroundAt(laneX, joins[j].z + 0.3f), joins[j].y, 0.01f);
        }

        for (SegmentType type : {SegmentType::Landscape, SegmentType::Clouds, SegmentType::Items}) {
            const int count = *row.segmentsCount.Find(type);
            glm::vec3 p{laneX, 0.0f, 0.0f};
            for (int i = 0; i < count; ++i) {
                GameObject* seg = Fetch(SegmentAddress(row.segmentsPrefabPrefix, type, i), p);
                ASSERT_NE(seg, nullptr);
                made.push_back(seg);
                EXPECT_NEAR(p.y, GroundAt(laneX, p.z + 0.01f), 0.02f)
                    << SegmentAddress(row.segmentsPrefabPrefix, type, i);
                // With as many pieces as Main segments (or a whole multiple), starts are joins.
                if (mains % count == 0) {
                    const glm::vec3 join = joins[size_t(i * (mains / count))];
                    EXPECT_NEAR(glm::distance(p, join), 0.0f, 0.02f)
                        << SegmentAddress(row.segmentsPrefabPrefix, type, i);
                }
                p = Connection(*seg);
            }
            EXPECT_NEAR(glm::distance(p, at), 0.0f, 0.05f) << "end of " << SegmentTypeName(type);
        }
        for (GameObject* g : made) world.engine().DestroyImmediate(g);
    }
}

// The car starts on the road: the start marker just above it, the table's start point over the
// flat run-up.
TEST_F(TrackContent, StartPositionsLieOnTheRoad) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    Register(*tracks);
    for (int t = 0; t < int(tracks->tracksProps.size()); ++t) {
        const TrackProps& row = tracks->tracksProps[size_t(t)];
        GameObject* seg = Fetch(SegmentAddress(row.segmentsPrefabPrefix, SegmentType::Main, 0), {0, 0, 0});
        ASSERT_NE(seg, nullptr);
        physics::Physics::SyncTransforms();
        engine::Transform* start = seg->transform().Find("StartPosition");
        ASSERT_NE(start, nullptr) << row.segmentsPrefabPrefix;
        physics::RaycastHit hit;
        ASSERT_TRUE(physics::Physics::Raycast(start->position(), {0, -1, 0}, hit, 1.0f));
        EXPECT_EQ(hit.collider->gameObject().transform().root().gameObject().name, seg->name);
        EXPECT_GT(start->position().y, hit.point.y);

        const glm::vec3 spawn = row.carStartPosition;
        ASSERT_TRUE(physics::Physics::Raycast(spawn + glm::vec3(0, 10, 0), {0, -1, 0}, hit, 200.0f));
        EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << "the table's start is not on the flat run-up";
        EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
        world.engine().DestroyImmediate(seg);
    }
}

// A car that leaves the road falls into the segment's trap and the run ends there; a car on the
// road, and anything not of the car's layer, sets nothing off.
TEST_F(TrackContent, ACarOffTheRoadFallsIntoATrapThatEndsTheRun) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    Register(*tracks);
    GameObject* seg =
        Fetch(SegmentAddress(tracks->tracksProps[1].segmentsPrefabPrefix, SegmentType::Main, 2), {0, 0, 0});
    ASSERT_NE(seg, nullptr);
    GameManager& run = GameObject::Create("GameManager").AddComponent<GameManager>();
    std::vector<GameOverCasesEnum> causes;
    run.GameOverEvent.Add([&](GameOverCasesEnum c) { causes.push_back(c); });

    auto drop = [&](const char* name, glm::vec3 at, int layer) {
        GameObject& body = GameObject::Create(name);
        body.layer = layer;
        body.transform().SetPosition(at);
        body.AddComponent<physics::BoxCollider>().SetSize({1.5f, 1.0f, 3.0f});
        body.AddComponent<physics::Rigidbody>().SetMass(800.0f);
        return &body;
    };
    const float roadY = GroundAt(0.0f, 60.0f);
    ASSERT_FALSE(std::isnan(roadY));
    drop("OnTheRoad", {0.0f, roadY + 1.0f, 60.0f}, content::kCarLayer);
    drop("ThrownDriver", {30.0f, roadY, 80.0f}, content::kDriverLayer);
    world.StepSeconds(4.0f);
    EXPECT_TRUE(causes.empty());
    EXPECT_TRUE(run.GameRunning);

    drop("OffTheRoad", {30.0f, roadY, 100.0f}, content::kCarLayer);
    world.StepSeconds(4.0f);
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_EQ(causes[0], GameOverCasesEnum::Trigerred);
    EXPECT_FALSE(run.GameRunning);
}

// Only the intro's last Main segment ends in a finish line. It stands across the road at its end,
// out of the rays' way, and a body of the car's layer rolling through it tells the scene's
// listener; a body of another layer does not.
TEST_F(TrackContent, TheIntroEndsInAFinishLineThatOnlyTheCarSetsOff) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    Register(*tracks);
    GameObject* last = nullptr;
    for (int t = 0; t < int(tracks->tracksProps.size()); ++t) {
        const TrackProps& row = tracks->tracksProps[size_t(t)];
        const int mains = *row.segmentsCount.Find(SegmentType::Main);
        for (int i = 0; i < mains; ++i) {
            GameObject* seg = Fetch(SegmentAddress(row.segmentsPrefabPrefix, SegmentType::Main, i), {0, 0, 0});
            ASSERT_NE(seg, nullptr);
            const bool expected = t == content::kFinishLineTrack && i + 1 == mains;
            EXPECT_EQ(seg->transform().Find("FinishLine") != nullptr, expected) << seg->name;
            if (expected) {
                last = seg;
            } else {
                world.engine().DestroyImmediate(seg);
            }
        }
    }
    ASSERT_NE(last, nullptr);
    physics::Physics::SyncTransforms();
    const float end = Connection(*last).z;
    const float lineZ = end - content::kFinishLineDepth;
    // A ray from above finds the road through the line.
    physics::RaycastHit hit;
    ASSERT_TRUE(physics::Physics::Raycast({0.0f, 200.0f, lineZ}, {0, -1, 0}, hit, 400.0f));
    EXPECT_EQ(hit.collider->gameObject().name, "Road");

    int crossed = 0;
    GameObject::Create("Listener").AddComponent<TrackFinishListener>().Crossed.Add([&] { ++crossed; });
    auto roll = [&](const char* name, int layer) {
        GameObject& body = GameObject::Create(name);
        body.layer = layer;
        const float z = lineZ - 3.0f;  // a sliding box stops within a few metres
        body.transform().SetPosition({0.0f, GroundAt(0.0f, z) + 1.0f, z});
        body.AddComponent<physics::BoxCollider>().SetSize({1.5f, 1.0f, 3.0f});
        auto& rb = body.AddComponent<physics::Rigidbody>();
        rb.SetMass(800.0f);
        rb.SetVelocity({0.0f, 0.0f, 10.0f});
        return &body;
    };
    GameObject* driver = roll("Driver", content::kDriverLayer);
    world.StepSeconds(2.5f);
    EXPECT_GT(driver->transform().position().z, lineZ + 0.5f * content::kFinishLineDepth);  // it went through
    EXPECT_EQ(crossed, 0);
    world.engine().DestroyImmediate(driver);
    GameObject* car = roll("Car", content::kCarLayer);
    world.StepSeconds(2.5f);
    EXPECT_GT(car->transform().position().z, lineZ + 0.5f * content::kFinishLineDepth);
    EXPECT_EQ(crossed, 1);
}

TEST(TrackLayout, SameSeedSameRoadAndLaterTracksAreSteeper) {
    auto tracks = GameTracks();
    ASSERT_TRUE(tracks);
    float previousMean = 0.0f;
    for (int t = 0; t < int(tracks->tracksProps.size()); ++t) {
        const TrackProps& row = tracks->tracksProps[size_t(t)];
        const content::TrackLayout a = content::GenerateTrackLayout(t, row);
        const content::TrackLayout b = content::GenerateTrackLayout(t, row);
        ASSERT_EQ(a.main.size(), size_t(*row.segmentsCount.Find(SegmentType::Main)));
        float sum = 0.0f;
        for (size_t i = 0; i < a.main.size(); ++i) {
            EXPECT_EQ(a.main[i].heights, b.main[i].heights);
            EXPECT_GE(a.main[i].length, 150.0f);
            const float grade = a.main[i].MaxGrade();
            EXPECT_LE(grade, content::MaxRoadGrade(t) + 1e-3f);
            EXPECT_LE(a.main[i].MaxCurvature(), 1.0f / content::MinBendRadius(t) + 1e-4f);
            EXPECT_GT(grade, 0.5f * content::MaxRoadGrade(t)) << "segment " << i << " of track " << t << " is flat";
            sum += grade;
        }
        const float mean = sum / float(a.main.size());
        EXPECT_GT(mean, previousMean) << "track " << t << " is not steeper than the one before";
        previousMean = mean;
        if (t > 0) {
            const content::TrackLayout before = content::GenerateTrackLayout(t - 1, tracks->tracksProps[size_t(t - 1)]);
            EXPECT_NE(before.main[1].heights, a.main[1].heights);
        }
    }
}

// A hand-made table: a type split into pieces that do not fall on Main joins still ends where
// the road ends; a row without Main segments is left out with an error, a missing type is noted.
TEST_F(TrackContent, UnevenSplitsAndBadRowsAreHandled) {
    TracksSegmentsScriptableObject tracks;
    TrackProps good;
    good.segmentsPrefabPrefix = "Good_";
    good.segmentsCount.Set(SegmentType::Main, 4);
    good.segmentsCount.Set(SegmentType::Landscape, 3);
    good.segmentsCount.Set(SegmentType::Items, 5);
    TrackProps noMain;
    noMain.segmentsPrefabPrefix = "NoMain_";
    noMain.segmentsCount.Set(SegmentType::Landscape, 2);
    tracks.tracksProps = {good, noMain};

    engine::LogCapture log;
    Register(tracks);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "NoMain_"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no Clouds"), 1);
    EXPECT_FALSE(streaming.CanResolve("NoMain_Landscape_0"));
    EXPECT_FALSE(streaming.CanResolve("Good_Clouds_0"));
    EXPECT_EQ(streaming.catalogueSize(), 12u);

    const content::TrackLayout layout = content::GenerateTrackLayout(0, good);
    for (auto [type, count] : {std::pair{SegmentType::Landscape, 3}, std::pair{SegmentType::Items, 5}}) {
        glm::vec3 sum{0.0f};
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(Fetch(SegmentAddress("Good_", type, i), {0, 0, 0}));
            sum += handed[SegmentAddress("Good_", type, i)].connection;
        }
        EXPECT_NEAR(sum.z, layout.totalLength, 1e-2f);
        EXPECT_NEAR(sum.y, layout.endHeight, 1e-2f);
    }
}

}  // namespace
