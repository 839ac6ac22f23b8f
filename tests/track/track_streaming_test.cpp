/*
 * Runs the segment loader in a small world and checks which segments it holds as a car moves along
 * z. The loader keeps a window of Previous, Current and Next: nearing an end of Current fetches
 * the neighbour there, crossing that end shifts the window, and moving far enough past Previous
 * unloads it. Most tests move the car by hand through DriveTo, which ticks the loader and then
 * steps the world so that fetches and destroys finish before the checks. The last tests cover
 * loading the first segment, including a failed fetch and bad track data.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "tests/support/run_world.h"
#include "track/segment.h"
#include "track/track_root.h"
#include "track/track_segments_loader.h"
#include "vehicle/car_spawner.h"
#include "vehicle/game_manager.h"

namespace {

using tw_test::RunWorld;

// A loaded track 1 with 300-unit segments and a stand-in car object to move by hand.
struct StreamingRun {
    // Tracks 0, 1 and 2 have 2, 3 and 2 segments, so the ids run from (0, 0) to (2, 1), with track
    // 0 as the intro.
    RunWorld run{{{"Intro_", 2}, {"One_", 3}, {"Two_", 2}}};
    TrackSegmentsLoader* loader = nullptr;
    engine::GameObject* car = nullptr;

    explicit StreamingRun(bool activeTemplates = true) {
        run.RegisterFlatSegments(activeTemplates);
        run.BuildLevel(1);
        run.spawner->gameObject().SetActive(false);  // the window follows the hand-moved car only
        loader = run.mainLoader;
        run.Step(5);
        car = &run.AddFakeCar(0.0f);
    }
    void DriveTo(float z) {
        car->transform().SetPosition({0.0f, 0.0f, z});
        // Ticking by hand makes the new position count at once; the loader's own tick waits for
        // game time to pass.
        loader->Tick();
        run.Step(3);  // fetches complete, destroys happen
    }
    SegmentID CurrentId() const { return loader->Current->SegmentID; }
};

TEST(TrackStreaming, FirstSegmentIsPlacedAndTheTrackReported) {
    StreamingRun s;
    ASSERT_TRUE(s.run.root->loaded);
    ASSERT_TRUE(s.loader->Current);
    EXPECT_EQ(s.CurrentId(), (SegmentID{1, 0}));
    EXPECT_FLOAT_EQ(s.loader->Current->transform().position().z, 0.0f);
    EXPECT_FLOAT_EQ(s.loader->Current->connectionPoint.z, 300.0f);
    EXPECT_TRUE(s.loader->Current->asyncOperation.IsValid());
}

TEST(TrackStreaming, NextSegmentIsFetchedShownAndTakenOverAtTheThresholds) {
    // With inactive templates a fetched segment starts switched off, so the moment the loader
    // shows it can be seen apart from the fetch.
    StreamingRun s(/*activeTemplates=*/false);
    s.DriveTo(100.0f);  // far from both ends: nothing moves
    EXPECT_FALSE(s.loader->Next);
    s.DriveTo(200.0f);  // exactly at the load threshold: not yet
    EXPECT_FALSE(s.loader->Next);
    // The end of Current lies at 300, so 99.5 units are left, under the load distance of 100.
    // Showing works the same way with 50 units: at 250 nothing happens, at 250.5 only 49.5 are
    // left.
    s.DriveTo(200.5f);
    ASSERT_TRUE(s.loader->Next);
    EXPECT_EQ(s.loader->Next->SegmentID, (SegmentID{1, 1}));
    EXPECT_FLOAT_EQ(s.loader->Next->transform().position().z, 300.0f);
    EXPECT_FALSE(s.loader->Next->gameObject().activeSelf());
    s.DriveTo(250.0f);
    EXPECT_FALSE(s.loader->Next->gameObject().activeSelf());
    s.DriveTo(250.5f);
    EXPECT_TRUE(s.loader->Next->gameObject().activeSelf());
    s.DriveTo(300.0f);  // exactly at the start of Next: no shift
    EXPECT_EQ(s.CurrentId(), (SegmentID{1, 0}));
    s.DriveTo(300.5f);
    EXPECT_EQ(s.CurrentId(), (SegmentID{1, 1}));
    ASSERT_TRUE(s.loader->Previous);
    EXPECT_EQ(s.loader->Previous->SegmentID, (SegmentID{1, 0}));
    // The old Next has become Current, and its own end at 600 is still too far away for another
    // fetch.
    EXPECT_FALSE(s.loader->Next);
}

TEST(TrackStreaming, PreviousSegmentJoinsBehindAndIsUnloadedFarPast) {
    StreamingRun s;
    s.DriveTo(25.0f);  // not below half the show distance
    EXPECT_FALSE(s.loader->Previous);
    s.DriveTo(24.5f);
    ASSERT_TRUE(s.loader->Previous);
    // Before (1, 0) comes the last segment of the last track, ending where (1, 0) starts.
    EXPECT_EQ(s.loader->Previous->SegmentID, (SegmentID{2, 1}));
    // A segment joined behind is placed by its own length: 0 - 300 = -300, so its end meets the
    // start of Current at 0.
    EXPECT_FLOAT_EQ(s.loader->Previous->transform().position().z, -300.0f);
    const int handles = s.run.streaming.liveHandleCount();
    s.DriveTo(150.0f);
    EXPECT_TRUE(s.loader->Previous);
    // Previous ends at 0 and is dropped only when the car is more than 150 past that point. Its
    // streaming handle must go with it, or the asset would stay loaded.
    s.DriveTo(150.5f);
    EXPECT_FALSE(s.loader->Previous);
    EXPECT_EQ(s.run.streaming.liveHandleCount(), handles - 1);
    EXPECT_EQ(s.loader->LoadedSegmentCount(), 1);
}

TEST(TrackStreaming, DrivingBackShiftsTheWindowBack) {
    StreamingRun s;
    s.DriveTo(10.0f);  // fetches the previous segment
    ASSERT_TRUE(s.loader->Previous);
    // The previous segment covers -300 to 0, so -0.5 lies inside it and it becomes Current, while
    // the old Current is kept as Next.
    s.DriveTo(-0.5f);  // behind the end of Previous
    EXPECT_EQ(s.CurrentId(), (SegmentID{2, 1}));
    ASSERT_TRUE(s.loader->Next);
    EXPECT_EQ(s.loader->Next->SegmentID, (SegmentID{1, 0}));
}

TEST(TrackStreaming, LongDriveKeepsThreeSegmentsAndReleasesEveryOneLeft) {
    StreamingRun s;
    std::vector<SegmentID> seen{s.CurrentId()};
    for (float z = 10.0f; z < 2700.0f; z += 10.0f) {
        s.DriveTo(z);
        ASSERT_LE(s.loader->LoadedSegmentCount(), 3) << "at z " << z;
        ASSERT_LE(s.run.streaming.liveHandleCount(), 3) << "at z " << z;
        // Only changes are recorded, since many 10-unit moves fall inside one 300-unit segment.
        // The last z is 2690, in the ninth segment, which starts at 2400.
        if (!(seen.back() == s.CurrentId())) seen.push_back(s.CurrentId());
    }
    // Tracks follow one another, and after the last comes track 1 again, never the intro.
    const std::vector<SegmentID> expected{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    EXPECT_EQ(seen, expected);
    // Segments lie end to end.
    EXPECT_FLOAT_EQ(s.loader->Current->transform().position().z, 8 * 300.0f);
}

TEST(TrackStreaming, NeighbourIdentitiesWrapPastTheIntro) {
    StreamingRun s;
    struct Case {
        SegmentID current, next, previous;
    };
    // Both (1, 0) and (0, 0) have (2, 1) before them, so going backwards from track 1 skips the
    // intro, while (0, 1) leads forward into (1, 0).
    const Case cases[] = {
        {{1, 0}, {1, 1}, {2, 1}}, {{1, 2}, {2, 0}, {1, 1}}, {{2, 1}, {1, 0}, {2, 0}},
        {{0, 0}, {0, 1}, {2, 1}}, {{0, 1}, {1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        s.loader->Current->SegmentID = c.current;
        EXPECT_EQ(s.loader->GetNextSegmentIndex(), c.next) << c.current.TrackIndex << "," << c.current.SegmentIndex;
        EXPECT_EQ(s.loader->GetPrevSegmentIndex(), c.previous) << c.current.TrackIndex << "," << c.current.SegmentIndex;
    }
    EXPECT_EQ(s.loader->GetPrefabPathForSegment({1, 2}), "One_Main_2");
    EXPECT_EQ(s.loader->GetPrefabNameForSegment({1, 2}), "One_Main_2");
}

TEST(TrackStreaming, HandPlacedSegmentIsUsedInPlaceWithoutHandle) {
    RunWorld run;
    run.RegisterFlatSegments();
    run.BuildLevel(1);
    engine::GameObject* placed = nullptr;
    {
        engine::Engine::ConstructionScope scope(run.engine());
        placed = &engine::GameObject::Create("One_Main_0", &run.mainLoader->transform());
        // An offset of 42 would be lost if the loader placed this segment itself, as it places a
        // fetched first one at 0.
        placed->transform().SetPosition({0.0f, 0.0f, 42.0f});
        placed->SetActive(false);
        Segment& segment = placed->AddComponent<Segment>();
        segment.SegmentID = {1, 0};
        segment.connectionPoint = {0.0f, 0.0f, 300.0f};
    }
    run.Step(5);
    ASSERT_TRUE(run.root->loaded);
    EXPECT_EQ(run.mainLoader->Current.Get(), placed->GetComponent<Segment>());
    EXPECT_FLOAT_EQ(placed->transform().position().z, 42.0f);
    EXPECT_FALSE(placed->activeSelf());
    EXPECT_EQ(run.streaming.liveHandleCount(), 0);
}

TEST(TrackStreaming, FailedFetchIsTriedAgain) {
    StreamingRun s;
    engine::LogCapture log;
    s.run.streaming.FailNextRequests(1);
    s.DriveTo(210.0f);
    EXPECT_FALSE(s.loader->Next);
    // The failed request must not leave the loader busy; the next tick, at 211, has to be free to
    // ask again.
    EXPECT_FALSE(s.loader->isLoading());
    EXPECT_TRUE(log.Contains("One_Main_1"));
    s.DriveTo(211.0f);
    ASSERT_TRUE(s.loader->Next);
    EXPECT_EQ(s.loader->Next->SegmentID, (SegmentID{1, 1}));
}

TEST(TrackStreaming, WindowTicksOnGameTimeOnly) {
    StreamingRun s;
    s.car->transform().SetPosition({0.0f, 0.0f, 210.0f});
    engine::Time::SetTimeScale(0.0f);
    s.run.Step(150);  // three seconds with game time stopped
    EXPECT_FALSE(s.loader->Next);
    // Time scale is global, so this restarts the loader's tick and also leaves normal speed for
    // later tests.
    engine::Time::SetTimeScale(1.0f);
    s.run.Step(60);  // a little over a second
    EXPECT_TRUE(s.loader->Next);
}

TEST(TrackRootLoad, FailedFirstSegmentIsNotReportedLoaded) {
    RunWorld run;
    run.RegisterFlatSegments();
    run.streaming.FailAddress("One_Main_0");
    engine::LogCapture log;
    run.BuildLevel(1);
    int reported = 0;
    // The handler is added before the first step, so a report made while stepping would be
    // counted.
    run.manager->TrackLoaded.Add([&] { ++reported; });
    run.Step(20);
    EXPECT_FALSE(run.root->loaded);
    EXPECT_EQ(reported, 0);
    EXPECT_FALSE(run.mainLoader->Current);
    EXPECT_TRUE(log.Contains("is not loaded"));
}

TEST(TrackRootLoad, TrackRowWithoutSegmentsIsLoggedNotFatal) {
    RunWorld run{{{"Intro_", 1}, {"Empty_", 0}}};
    run.RegisterFlatSegments();
    engine::LogCapture log;
    run.BuildLevel(1);
    run.Step(20);
    EXPECT_FALSE(run.root->loaded);
    EXPECT_TRUE(log.Contains("has no Main segments"));
}

TEST(TrackRootLoad, TrackIndexOutsideTheTableFallsBackToTheFirst) {
    RunWorld run;
    run.RegisterFlatSegments();
    engine::LogCapture log;
    run.BuildLevel(7);
    run.Step(10);
    ASSERT_TRUE(run.root->loaded);
    // Row 0 is used in place of 7, and loading still succeeds.
    EXPECT_EQ(run.mainLoader->Current->SegmentID, (SegmentID{0, 0}));
    EXPECT_TRUE(log.Contains("track 7 is not in the track table"));
}

}  // namespace
