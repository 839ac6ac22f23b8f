// The data controller: loading at start-up, the order of a save, the scene hook and the cloud
// merge.

#include <gtest/gtest.h>

#include <semaphore>

#include "core/save/save_data.h"
#include "core/save/save_json.h"
#include "core/save/save_writer.h"
#include "platform/engine/log.h"
#include "tests/core/save/save_world.h"

namespace {

using save_test::World;
using Security::SafeInt;

// A save made elsewhere, as the cloud would hand it over.
std::string CloudText(float previousPlayTime, float playTime, int coins) {
    DataContainer d;
    d.PreviousPlayTime = previousPlayTime;
    d.PlayTime = playTime;
    d.Coins = SafeInt(int32_t(coins));
    // Task 7 at progress 50 and Ended differs from anything the tests store locally, so finding it
    // in a file shows that the cloud's container won.
    d.TasksData.emplace().Set(7, TaskData{"cloud task", TaskState::Ended, 50});
    return SecureJsonSerializer::SerializeToJson(d, true);
}

TEST(DataController, FirstLaunchStartsFreshAndCountsTheSession) {
    World world;
    int loaded = 0;
    engine::LogCapture log;
    DataController* controller = nullptr;
    {
        // The listener can only be added once the controller exists, yet it must be there before
        // OnLoaded fires. Building the controller inside the scope leaves room for that, and
        // `loaded` is already 1 once the scope has closed, before any frame has run.
        engine::Engine::ConstructionScope scope(*world.engine);
        controller = &world.MakeController();
        controller->OnLoaded.Add([&] { ++loaded; });
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(DataController::Instance(), controller);
    EXPECT_EQ(controller->HardCurrency().GetValue(), 100);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);  // no file is no fault
    world.engine->Step(0.02f);
    EXPECT_EQ(controller->GetSessionsData().SessionsCount, 1);
    EXPECT_FALSE(controller->GetSessionsData().FirstSessionString.empty());
    EXPECT_FALSE(std::filesystem::exists(world.SavePath()));  // nothing is written until a save

    // A second controller removes itself and leaves the first in charge.
    world.MakeController();
    // The objects are counted after one more frame, by which time the second controller must be
    // gone.
    world.engine->Step(0.02f);
    EXPECT_EQ(DataController::Instance(), controller);
    EXPECT_EQ(world.engine->FindObjectsOfType<DataController>().size(), 1u);
}

TEST(DataController, LeavingTheGarageOrALevelSavesAndTheIntroDoesNot) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    int saves = 0;
    controller.OnAfterSave.Add([&] { ++saves; });

    world.scenes.BeforeSceneUnload.Invoke(SceneNamesEnum::IntroScene);
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(std::filesystem::exists(world.SavePath()));
    world.scenes.BeforeSceneUnload.Invoke(SceneNamesEnum::Garage);
    world.scenes.BeforeSceneUnload.Invoke(SceneNamesEnum::LevelScene);
    EXPECT_EQ(saves, 0);  // finished once on disk, and told on the main thread
    // Waiting also delivers the reports, so no frame has to be stepped: two scene changes asked
    // for two saves, and both events arrive inside this call.
    EXPECT_TRUE(controller.WaitForPendingSave());
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(std::filesystem::exists(world.SavePath()));
}

TEST(DataController, ListenersStateIsInTheVeryFileOfTheSaveAndTheCloudGetsTheSameText) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    std::vector<std::string> order;
    // Both listeners change the container while the save is being made. The file is read back
    // further down and must hold task 11 and the 77 seconds, so the contents may only be taken
    // after OnBeforeSave and SaveDataEvent have run.
    controller.OnBeforeSave.Add([&] {
        order.push_back("before");
        controller.SetTasksData(11, TaskData{"task", TaskState::InProgress, 3});
    });
    controller.SaveDataEvent.Add([&] {
        order.push_back("data");
        controller.SetSecondsPlayed(SafeInt(int32_t(77)));
    });
    controller.OnAfterSave.Add([&] {
        order.push_back("after");
        // The save is on disk by now, and the cloud write precedes the last event.
        if (!world.cloud.signedIn) return;
        // An ASSERT inside a lambda only leaves the lambda. The test itself goes on, which is why
        // the same count is checked again after the wait.
        ASSERT_EQ(world.cloud.written.size(), 1u);
        EXPECT_EQ(engine::ReadFile(world.SavePath()).value_or(""), world.cloud.written[0]);
    });
    ASSERT_TRUE(controller.SaveGameData());
    // SaveGameData runs the first two events before it returns; "after" has to wait until the
    // write is reported.
    EXPECT_EQ(order, (std::vector<std::string>{"before", "data"}));
    ASSERT_TRUE(controller.WaitForPendingSave());
    EXPECT_EQ(order, (std::vector<std::string>{"before", "data", "after"}));

    const std::string file = engine::ReadFile(world.SavePath()).value_or("");
    ASSERT_EQ(world.cloud.written.size(), 1u);
    EXPECT_EQ(world.cloud.written[0], file);
    const auto stored = SaveData::StringToData(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->Sessions->SecondsPlayed, 77);
    EXPECT_EQ(stored->TasksData->Find(11)->Progress, 3);

    // Signed out: the file is written, the cloud is not.
    world.cloud.signedIn = false;
    // The count of 1 below is still the write from the signed-in save above.
    ASSERT_TRUE(controller.SaveGameData());
    ASSERT_TRUE(controller.WaitForPendingSave());
    EXPECT_EQ(world.cloud.written.size(), 1u);
}

TEST(DataController, PlayTimeOfEachSessionFoldsIntoThePreviousOnLoad) {
    World world;
    DataController* controller = &world.MakeController();
    // Three seconds in steps of 0.05 make 60 frames. The tolerance of 0.06 allows for slightly
    // more than one frame of difference.
    world.engine->StepSeconds(3.0f, 0.05f);
    ASSERT_TRUE(controller->SaveGameData());
    // Copied out now because the controller does not outlive Restart; the pointer is set again
    // afterwards.
    const float firstSession = controller->GameData.PlayTime;
    EXPECT_NEAR(firstSession, 3.0f, 0.06f);

    world.Restart();
    controller = &world.MakeController();
    // On load the stored PlayTime is added to PreviousPlayTime, here 0 + 3, and the new session
    // counts from zero. After two more seconds the total is 3 + 2 = 5, with nothing counted twice.
    EXPECT_FLOAT_EQ(controller->GameData.PreviousPlayTime, firstSession);
    world.engine->StepSeconds(2.0f, 0.05f);
    EXPECT_NEAR(controller->TotalPlayTime(), firstSession + 2.0f, 0.06f);
}

TEST(DataController, AnUnreadableSaveIsKeptAndTheGameStartsFresh) {
    World world;
    ASSERT_TRUE(engine::WriteFileAtomic(world.SavePath(), "this is not a save"));
    engine::LogCapture log;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    EXPECT_EQ(controller.CoinsProperty().GetValue(), 0);
    // The spaces in the text already rule out Base64. The file is renamed rather than deleted, so
    // the player's data can still be looked at.
    EXPECT_TRUE(log.Contains("game_data.json cannot be read (the text is not Base64); kept as game_data.json.bad-1"));
    // Saving afterwards writes a new game_data.json and must leave the kept copy exactly as it
    // was.
    ASSERT_TRUE(controller.SaveGameData());
    EXPECT_EQ(engine::ReadFile(world.dir / "game_data.json.bad-1").value_or(""), "this is not a save");
}

TEST(DataController, IndicesFromTheFileAreBroughtInsideTheTables) {
    World world;
    DataContainer saved;
    saved.ActiveTrack = 99;
    saved.IsIntroFinished = true;
    std::string json;
    ASSERT_TRUE(SaveData::Save(world.SavePath(), saved, json));
    engine::LogCapture log;
    DataController& controller = world.MakeController();
    // Track 99 has no row, so the index falls back to 1 instead of being used to look up a track
    // that does not exist.
    EXPECT_EQ(controller.ActiveTrack(), 1);
    EXPECT_TRUE(log.Contains("the saved track 99 is not in the track table"));
}

// One meeting of a local save with a cloud copy. `adopted` says whether the cloud's container
// replaces the local one, `saved` whether a save follows, which shows in both the file and the
// cloud.
struct CloudCase {
    const char* name;
    float localPrevious;  // of the local file, before its last session is folded in
    float localPlay;
    float cloudPrevious;
    float cloudPlay;
    SceneNamesEnum scene;
    bool adopted;
    bool saved;
};

TEST(DataController, CloudCopyWithMorePlayTimeIsAdopted) {
    // The sum of both play times decides, not either one alone: 10 + 5 = 15 loses to 14 + 2 = 16
    // although the cloud's last session is shorter, while 12 + 3 = 15 is a tie and keeps the local
    // data. In the garage a save follows either way; in a level only an adopted copy is saved.
    const CloudCase cases[] = {
        {"more play time, garage", 10, 5, 10, 6, SceneNamesEnum::Garage, true, true},
        {"more play time, level", 10, 5, 14, 2, SceneNamesEnum::LevelScene, true, true},
        {"equal, garage", 10, 5, 12, 3, SceneNamesEnum::Garage, false, true},
        {"equal, level", 10, 5, 12, 3, SceneNamesEnum::LevelScene, false, false},
        {"less, garage", 10, 5, 1, 1, SceneNamesEnum::Garage, false, true},
        {"only session elsewhere, fresh device", 0, 0, 0, 5, SceneNamesEnum::Garage, true, true},
    };
    for (const CloudCase& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // The fresh device has 0 + 0 and gets no local file, so its controller starts from nothing
        // and the cloud's single session of 5 wins.
        if (c.localPrevious + c.localPlay > 0) {
            DataContainer local;
            local.PreviousPlayTime = c.localPrevious;
            local.PlayTime = c.localPlay;
            local.Coins = SafeInt(int32_t(1));
            std::string json;
            ASSERT_TRUE(SaveData::Save(world.SavePath(), local, json));
        }
        world.scenes.current = c.scene;
        DataController& controller = world.MakeController();
        world.engine->Step(0.02f);
        int synced = 0, examined = 0;
        controller.OnDataSyncWithCloudSuccess.Add([&] { ++synced; });
        controller.CloudDataLoadedEvent.Add([&] { ++examined; });

        world.cloud.AfterLoadDataEvent.Invoke(CloudText(c.cloudPrevious, c.cloudPlay, 500));
        // In the case "equal, level" nothing was saved, so the call must also return when no write
        // is pending.
        controller.WaitForPendingSave();
        EXPECT_EQ(examined, 1);
        // Coins tell the copies apart: 500 came from the cloud, 1 from the local file.
        EXPECT_EQ(controller.CoinsProperty().GetValue(), c.adopted ? 500 : (c.localPlay > 0 ? 1 : 0));
        EXPECT_EQ(world.cloud.written.size(), c.saved ? 1u : 0u);
        // The garage scene is restarted when its data is replaced, whereas a level in progress is
        // left running.
        EXPECT_EQ(world.scenes.restarts, c.adopted && c.scene == SceneNamesEnum::Garage ? 1 : 0);
        if (c.saved) {
            const auto file = SaveData::Load(world.SavePath());
            ASSERT_TRUE(file.data);
            EXPECT_EQ(file.data->Coins.GetValue(), c.adopted ? 500 : 1);
            EXPECT_EQ(world.cloud.written[0], engine::ReadFile(world.SavePath()).value_or(""));
        }
        // Success is announced about a second after the adoption, in game time: not yet at 0.9 s,
        // but by 1.1 s. A copy that was not adopted never announces it.
        world.engine->StepSeconds(0.9f, 0.05f);
        EXPECT_EQ(synced, 0);
        world.engine->StepSeconds(0.2f, 0.05f);
        EXPECT_EQ(synced, c.adopted ? 1 : 0);
    }
}

TEST(DataController, AdoptedCopyIsNotOverwrittenByThisDevicesManagers) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    // A manager that holds its own state and copies it in at every save, the way the task and
    // offer managers do, and takes it up again when the container is replaced.
    struct TaskManager {
        DataController& data;
        int progress = 3;  // this device's
        // SetTasksData leaves an existing record alone, so the progress is written through the
        // pointer. That second line is what would put this device's 3 over the adopted 50 if the
        // manager had not taken up the new container first.
        void Store() {
            data.SetTasksData(7, TaskData{"local task", TaskState::InProgress, 0});
            data.GetTaskData(7)->Progress = progress;
        }
        // The new container may have no task 7, in which case the progress starts again from 0.
        void TakeUp() { progress = data.GetTaskData(7) ? data.GetTaskData(7)->Progress : 0; }
    } manager{controller};
    controller.OnBeforeSave.Add([&] { manager.Store(); });
    // GameDataReplaced has to reach the manager before the save that follows the adoption raises
    // OnBeforeSave. In the other order, Store would write 3 into the adopted task and the file
    // would lose the cloud's progress.
    controller.GameDataReplaced.Add([&] { manager.TakeUp(); });

    // The cloud's 100 + 10 seconds far exceed the single frame played here, so the copy is certain
    // to be adopted.
    world.cloud.AfterLoadDataEvent.Invoke(CloudText(100, 10, 500));
    ASSERT_TRUE(controller.WaitForPendingSave());
    const auto file = SaveData::Load(world.SavePath());
    ASSERT_TRUE(file.data);
    EXPECT_EQ(file.data->TasksData->Find(7)->Progress, 50);
    // Ended shows that Store's "local task" record, which is InProgress, did not replace the
    // adopted one.
    EXPECT_EQ(file.data->TasksData->Find(7)->State, TaskState::Ended);
    EXPECT_EQ(manager.progress, 50);
}

TEST(DataController, UnreadableCloudTextIsIgnored) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    int examined = 0;
    controller.CloudDataLoadedEvent.Add([&] { ++examined; });
    engine::LogCapture log;
    // The last text is a real save cut off after 20 characters, so it fails later than text that
    // was never Base64. Each of the three must log one line, and none may start a save or count as
    // examined.
    for (const std::string& text : {std::string(), std::string("not base64!"), CloudText(5, 5, 5).substr(0, 20)}) {
        world.cloud.AfterLoadDataEvent.Invoke(text);
    }
    EXPECT_EQ(examined, 0);
    EXPECT_EQ(log.Count("the cloud copy is ignored"), 3);
    EXPECT_TRUE(world.cloud.written.empty());
    EXPECT_FALSE(std::filesystem::exists(world.SavePath()));
}

TEST(DataController, ASaveIsReportedByTheFirstFrameAfterItIsOnDisk) {
    // Declared before the world so that they are destroyed after it: the writer's function holds
    // references to both, and the world takes the controller down first.
    std::binary_semaphore writing{0}, written{0};
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    // A disk the test holds until it lets the write finish.
    auto writer = std::make_unique<SaveWriter>(
        [&](const std::filesystem::path&, const DataContainer& save) -> std::optional<std::string> {
            // Tells the test that the write has begun, then blocks the writer until the test lets
            // it go on.
            writing.release();
            written.acquire();
            // The returned text is what the cloud receives, so the coin count in it reveals which
            // state of the container was written.
            return "stored " + std::to_string(save.Coins.GetValue());
        });
    // Taken before the move, which leaves `writer` empty but does not change the address of the
    // object itself.
    SaveWriter& disk = *writer;
    controller.SetSaveWriter(std::move(writer));
    int saves = 0;
    controller.OnAfterSave.Add([&] { ++saves; });
    controller.SetCoinsProperty(SafeInt(int32_t(9)));
    ASSERT_TRUE(controller.SaveGameData());
    controller.SetCoinsProperty(SafeInt(int32_t(10)));  // after the save: not in it
    // Without this the frame below might run before the write had even started, and the check
    // would not cover a write in progress.
    writing.acquire();
    world.engine->Step(0.02f);
    EXPECT_EQ(saves, 0);  // not on disk yet
    EXPECT_TRUE(world.cloud.written.empty());
    written.release();
    // Waits on the writer itself. The controller's WaitForPendingSave would deliver the report
    // too, and the moment between "on disk" and "told" could not be seen.
    disk.WaitUntilIdle();
    EXPECT_EQ(saves, 0);  // on disk, and told on the main thread by the next frame
    world.engine->Step(0.02f);
    EXPECT_EQ(saves, 1);
    // The text says 9 and not 10: the save works on the container as it was when SaveGameData was
    // called.
    EXPECT_EQ(world.cloud.written, std::vector<std::string>{"stored 9"});
}

TEST(DataController, SavesInARowAreAllReportedAndTheFileHoldsTheLast) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    int saves = 0;
    controller.OnAfterSave.Add([&] { ++saves; });
    // One frame's worth: the first is written while the later ones wait, each replacing the one
    // before it.
    for (int coins = 1; coins <= 4; ++coins) {
        controller.SetCoinsProperty(SafeInt(int32_t(coins)));
        ASSERT_TRUE(controller.SaveGameData());
    }
    ASSERT_TRUE(controller.WaitForPendingSave());
    // Every call to SaveGameData gets its event, including those whose contents were replaced
    // before they reached the disk.
    EXPECT_EQ(saves, 4);
    const auto file = SaveData::Load(world.SavePath());
    ASSERT_TRUE(file.data);
    EXPECT_EQ(file.data->Coins.GetValue(), 4);
    ASSERT_FALSE(world.cloud.written.empty());
    // The cloud gets one text per write that really happened, so the count lies between 1 and 4
    // depending on how fast the writer was. Only the last text is fixed: it must match the file.
    EXPECT_LE(world.cloud.written.size(), 4u);
    EXPECT_EQ(world.cloud.written.back(), engine::ReadFile(world.SavePath()).value_or(""));
}

TEST(DataController, AFailedWriteIsReportedAndTheNextSaveWritesEverything) {
    World world;
    DataController& controller = world.MakeController();
    world.engine->Step(0.02f);
    int saves = 0;
    controller.OnAfterSave.Add([&] { ++saves; });
    // A file where the save's folder should be: nothing can be written under it.
    const std::filesystem::path blocked = world.dir / "blocked";
    ASSERT_TRUE(engine::WriteFileAtomic(blocked, "in the way"));
    controller.dataFolder = blocked;
    controller.SetCoinsProperty(SafeInt(int32_t(250)));
    {
        engine::LogCapture log;
        // True only means that the save was handed to the writer. The failure comes back later, as
        // the false from WaitForPendingSave.
        ASSERT_TRUE(controller.SaveGameData());
        EXPECT_FALSE(controller.WaitForPendingSave());
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "the save could not be written"), 1);
    }
    // OnAfterSave fires for a failed write too, so a listener cannot take it as proof that the
    // file exists. The cloud gets nothing in that case.
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(world.cloud.written.empty());
    EXPECT_EQ(controller.CoinsProperty().GetValue(), 250);

    // With the file out of the way, the save has to create the folder itself; nothing here does
    // it.
    std::filesystem::remove(blocked);
    controller.SetExperienceNum(SafeInt(int32_t(40)));
    ASSERT_TRUE(controller.SaveGameData());
    EXPECT_TRUE(controller.WaitForPendingSave());
    const auto file = SaveData::Load(blocked / "game_data.json");
    ASSERT_TRUE(file.data);
    // The 250 coins belong to the save that failed and the 40 experience to the new one. Both are
    // in the file because a save writes the whole container, not just the latest changes.
    EXPECT_EQ(file.data->Coins.GetValue(), 250);
    EXPECT_EQ(file.data->ExperienceNum.GetValue(), 40);
    EXPECT_EQ(world.cloud.written.size(), 1u);
}

TEST(DataController, LoadingOrQuittingWaitsForTheSaveBeingWritten) {
    World world;
    DataController* controller = &world.MakeController();
    world.engine->Step(0.02f);
    controller->SetCoinsProperty(SafeInt(int32_t(500)));
    ASSERT_TRUE(controller->SaveGameData());
    // If the load did not wait, it would find no finished file and the coins could not come back
    // as 500.
    controller->SetCoinsProperty(SafeInt(int32_t(0)));
    controller->LoadGameData();  // reads the file only once the save is in it
    EXPECT_EQ(controller->CoinsProperty().GetValue(), 500);
    // Waiting inside the load also passed the finished save on to the cloud.
    EXPECT_EQ(world.cloud.written.size(), 1u);

    controller->SetCoinsProperty(SafeInt(int32_t(321)));
    ASSERT_TRUE(controller->SaveGameData());
    world.Restart();  // the game quits with the save still being written
    // Counted before a new controller exists, so the second cloud write must have happened while
    // the old one was shutting down.
    EXPECT_EQ(world.cloud.written.size(), 2u);
    controller = &world.MakeController();
    EXPECT_EQ(controller->CoinsProperty().GetValue(), 321);
}

}  // namespace
