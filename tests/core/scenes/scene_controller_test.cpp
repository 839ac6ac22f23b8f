/*
 * Steps an engine by hand in frames of 0.1 s and checks the order in which a SceneController
 * fades, unloads, builds and announces scenes. The fixture registers three scenes whose builders
 * write to a journal, and a Spy hooked to the controller's events writes to the same journal, so
 * one list shows how builds, events and loading routines interleave. Tests let the flow run until
 * it is idle, clear the journal where earlier steps would disturb the comparison, start a switch
 * and compare what was written. Hooking the spy before the first frame records the start-up as
 * well.
 */
#include "core/scenes/scene_controller.h"

#include <gtest/gtest.h>

#include "core/save/data_controller.h"
#include "platform/engine/engine.h"
#include "tests/support/temp_dir.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

using namespace engine;

namespace {

using Journal = std::vector<std::string>;

// Listens to every step of the scene flow and writes it down, with the scenes it is told and
// the controller's view of the current and previous scene at that moment.
class Spy : public Component {
public:
    // Note writes through this unchecked, so it has to be set before a hooked event fires; SetUp
    // does that.
    Journal* journal = nullptr;
    // Frames each loading or delay routine spends between its begin and end lines. Anything above
    // zero makes a controller that does not wait for the routine show up as lines out of order.
    int loadingFrames = 2;

    // LoadGround is added before LoadTrack, and the expected journals rely on it: the controller
    // runs the loading routines one after the other, so "ground end" comes before "track begin".
    void Hook(SceneController& c) {
        controller = &c;
        c.BeforeSceneFade.Add(this, &Spy::OnBeforeFade);
        c.BeforeSceneUnload.Add(this, &Spy::OnBeforeUnload);
        c.AfterSceneLoad.Add(this, &Spy::OnAfterLoad);
        c.AfterSceneFade.Add(this, &Spy::OnAfterFade);
        c.SceneLoadingEvent.Add(this, &Spy::LoadGround);
        c.SceneLoadingEvent.Add(this, &Spy::LoadTrack);
        c.SceneDelayEvent.Add(this, &Spy::Delay);
    }

    void OnBeforeFade(SceneNamesEnum s) { Note("BeforeSceneFade " + Name(s)); }
    void OnBeforeUnload(SceneNamesEnum s) { Note("BeforeSceneUnload " + Name(s)); }
    // Reads the controller at the moment of the event. In a switch the current scene is already
    // the new one here, while on the first start it still reads Garage and changes only
    // afterwards.
    void OnAfterLoad(SceneNamesEnum s) {
        Note("AfterSceneLoad " + Name(s) + " current=" + Name(controller->CurrentScene()) +
             " previous=" + Name(controller->PreviousScene()));
    }
    // The cast cuts off the fraction, so alpha=1 is written only for a fully opaque fader; 0.99
    // would read as 0.
    void OnAfterFade() { Note("AfterSceneFade alpha=" + std::to_string(int(controller->FaderAlpha()))); }
    Routine LoadGround(SceneNamesEnum s) { return Steps("ground " + Name(s)); }
    Routine LoadTrack(SceneNamesEnum s) { return Steps("track " + Name(s)); }
    Routine Delay(SceneNamesEnum s) { return Steps("delay " + Name(s)); }

    // Taken by value so that the coroutine keeps its own text: the callers pass a temporary, and a
    // reference to it would dangle after the first wait.
    Routine Steps(std::string what) {
        Note(what + " begin");
        for (int i = 0; i < loadingFrames; ++i) co_await NextFrame{};
        Note(what + " end");
    }

    static std::string Name(SceneNamesEnum s) { return std::string(SceneName(s)); }
    void Note(std::string line) { journal->push_back(std::move(line)); }

    // Null until Hook, which is also what subscribes the handlers that read it.
    SceneController* controller = nullptr;
};

class SceneFlow : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Garage", "LevelScene", "IntroScene"}) {
            engine.RegisterScene(name, [this, name](Scene&) {
                GameObject::Create(std::string(name) + " content");
                journal.push_back(std::string("built ") + name);
            });
        }
        // The controller, fader and spy go into a scene of their own, so unloading Garage or
        // LevelScene during a switch does not take them along.
        Scene& main = engine.CreateScene("MainScene");
        engine.SetActiveScene(&main);
        GameObject& root = GameObject::Create("SceneController");
        fader = &GameObject::Create("Fader", &root.transform()).AddComponent<ui::CanvasGroup>();
        fader->alpha = 0.0f;
        // The references are filled in while the scope is open, before any frame has run.
        Engine::ConstructionScope scope(engine);
        controller = &root.AddComponent<SceneController>();
        controller->FaderCanvasGroup = fader;
        spy = &root.AddComponent<Spy>();
        spy->journal = &journal;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.1f);
    }
    // Runs until the flow is idle (faded in and nothing switching).
    void Settle() {
        // Before its first frame the controller may look idle although it has not started, so two
        // frames run unconditionally. The limit of 300 frames, 30 s of engine time, lets a stuck
        // flow fail in the test's checks instead of hanging.
        Frames(2);
        for (int i = 0; i < 300 && (controller->isFading || controller->IsSwitching()); ++i) Frames(1);
    }

    // Declared before the engine, so destroyed after it: builders and spy hold on to the journal
    // for as long as the engine lives.
    Journal journal;
    Engine engine;
    ui::CanvasGroup* fader = nullptr;
    SceneController* controller = nullptr;
    Spy* spy = nullptr;
};

TEST_F(SceneFlow, FirstStartOpensTheIntroWhileItIsUnfinishedBehindAnOpaqueFader) {
    testing_support::TempDir dir;
    {
        // The save has to exist before the first step, because the start chooses the scene from
        // it. The tests without a DataController start in the Garage.
        Engine::ConstructionScope scope(engine);
        auto& data = GameObject::Create("DataController").AddComponent<DataController>();
        data.dataFolder = dir.path();  // a fresh save: the intro is not finished
    }
    spy->Hook(*controller);
    engine.Step(0.1f);  // Start: the fader goes opaque at once
    EXPECT_FLOAT_EQ(fader->alpha, 1.0f);
    Settle();
    EXPECT_EQ(journal,
              (Journal{"built IntroScene", "ground IntroScene begin", "ground IntroScene end", "track IntroScene begin",
                       "track IntroScene end", "AfterSceneLoad IntroScene current=Garage previous=Garage",
                       "delay IntroScene begin", "delay IntroScene end", "AfterSceneFade alpha=0"}));
    EXPECT_EQ(controller->CurrentScene(), SceneNamesEnum::IntroScene);
    EXPECT_EQ(engine.ActiveScene()->name(), "IntroScene");
    EXPECT_FALSE(fader->blocksRaycasts);
}

TEST_F(SceneFlow, ASwitchRunsEveryStepInOrderAndFadesOverUnscaledTime) {
    spy->Hook(*controller);
    Settle();
    journal.clear();
    Time::SetTimeScale(0.0f);  // a paused game still switches scenes
    controller->FadeAndLoadScene(SceneNamesEnum::LevelScene);
    // 0.3 s in, the fade-out is still under way and the fader already holds back presses.
    Frames(3);
    EXPECT_TRUE(controller->isFading);
    EXPECT_TRUE(fader->blocksRaycasts);
    Settle();
    // One AfterSceneFade per fade, at alpha 1 and then 0. The old scene is unloaded and the new
    // one built between them, behind the opaque fader.
    EXPECT_EQ(journal,
              (Journal{"BeforeSceneFade Garage", "AfterSceneFade alpha=1", "BeforeSceneUnload Garage",
                       "built LevelScene", "ground LevelScene begin", "ground LevelScene end", "track LevelScene begin",
                       "track LevelScene end", "AfterSceneLoad LevelScene current=LevelScene previous=Garage",
                       "delay LevelScene begin", "delay LevelScene end", "AfterSceneFade alpha=0"}));
    EXPECT_EQ(engine.GetSceneByName("Garage"), nullptr);
    EXPECT_EQ(controller->PreviousScene(), SceneNamesEnum::Garage);
    EXPECT_EQ(controller->CurrentScene(), SceneNamesEnum::LevelScene);
}

TEST_F(SceneFlow, RestartReloadsTheGarageAndAnnouncesItsUnload) {
    Settle();
    spy->Hook(*controller);
    // The Ref does not keep the object alive: it turns false once the old content is destroyed,
    // which tells a real reload from a Garage left standing.
    const Ref<GameObject> before(GameObject::Find("Garage content"));
    ASSERT_TRUE(before);
    journal.clear();
    controller->RestartScene();
    Settle();
    // Index 3 follows the fade's start, the fade's end and the unload notice.
    EXPECT_EQ(journal.at(3), "built Garage");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "BeforeSceneUnload Garage"), journal.end());
    EXPECT_FALSE(before);
    EXPECT_NE(GameObject::Find("Garage content"), nullptr);
    int garages = 0;
    for (int i = 0; i < engine.sceneCount(); ++i) garages += engine.GetSceneAt(i)->name() == "Garage";
    EXPECT_EQ(garages, 1);
}

TEST_F(SceneFlow, ARequestDuringASwitchIsDropped) {
    Settle();
    spy->Hook(*controller);
    controller->FadeAndLoadScene(SceneNamesEnum::LevelScene);
    Frames(2);
    controller->FadeAndLoadScene(SceneNamesEnum::IntroScene);  // during the fade-out
    Frames(12);
    controller->FadeAndLoadScene(SceneNamesEnum::IntroScene);  // between fade-out and fade-in
    Settle();
    EXPECT_EQ(controller->CurrentScene(), SceneNamesEnum::LevelScene);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "built IntroScene"), 0);
}

TEST_F(SceneFlow, AFadeThatStartsAtItsTargetEndsAtOnceAndStillAnnouncesIt) {
    Settle();
    journal.clear();
    spy->Hook(*controller);
    // No frame is stepped after this, so the fade has to finish within the call that starts it.
    controller->StartCoroutine(controller->Fade(0.0f));
    EXPECT_EQ(journal, (Journal{"AfterSceneFade alpha=0"}));
    EXPECT_FALSE(controller->isFading);
}

TEST_F(SceneFlow, TheBackKeyDuringASwitchFadesToBlackAndQuits) {
    ui::UISystem input(engine);
    GameObject::Create("quit", &controller->transform()).AddComponent<AppQuite>();
    Settle();
    controller->FadeAndLoadScene(SceneNamesEnum::LevelScene);
    Frames(12);  // opaque, loading
    // Dropped like any request during a switch; the back key must still get through, and the
    // screen must stay black instead of fading in.
    controller->FadeAndLoadScene(SceneNamesEnum::Garage);
    input.InjectBackKey();
    for (int i = 0; i < 100 && !engine.quitRequested(); ++i) Frames(1);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_FLOAT_EQ(fader->alpha, 1.0f);
}

TEST(SceneNames, RoundTripAndUnknownNames) {
    for (SceneNamesEnum s : {SceneNamesEnum::Garage, SceneNamesEnum::LevelScene, SceneNamesEnum::IntroScene}) {
        EXPECT_EQ(ParseSceneName(SceneName(s)), s);
    }
    // A scene the engine knows, but not one of the enum's names, so parsing gives nothing.
    EXPECT_FALSE(ParseSceneName("MainScene"));
}

}  // namespace
