/*
 * Pins down the order in which the engine calls components and the moments at which objects come
 * and go. Recorders append "name.Callback" entries to a shared journal, and the tests compare it
 * with the exact expected sequence after each Step. Later tests cover scenes, subsystems, state
 * kept per engine, and look-ups that must stay right as objects change. Many of them use
 * GameObject::Create, which takes no engine argument, so an Engine has to exist first.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/platform/engine/recorder.h"

using namespace engine;
using engine_test::EarlyRecorder;
using engine_test::Journal;
using engine_test::Only;
using engine_test::Recorder;

namespace {

// Without a tag, entries start with the object's name, as in "a.Awake". The component keeps
// writing to the journal, which must therefore outlive it.
Recorder& AddRecorder(GameObject& object, Journal& journal, std::string tag = {}) {
    return object.AddComponent<Recorder>(journal, std::move(tag));
}

class Lifecycle : public testing::Test {
protected:
    Journal journal;  // outlives the engine, which still calls OnDisable when it goes
    Engine engine;
};

TEST_F(Lifecycle, FirstFrameRunsStartBeforeAnyUpdate) {
    GameObject& a = GameObject::Create("a");
    AddRecorder(a, journal);
    // Outside a scene builder, a component added to an active object wakes at once, before any
    // Step.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable"}));
    // A step of 0.02 gives exactly one FixedUpdate here. Tests that pass 0 get none, which keeps
    // their journals shorter.
    engine.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, SceneBuilderWakesEverythingAfterFieldsAreSetThenStartsInExecutionOrder) {
    engine.RegisterScene("Level", [&](Scene&) {
        // The object named late is created first, so its place after early in the journal comes
        // from execution order and not from creation order.
        GameObject& late = GameObject::Create("late");
        AddRecorder(late, journal);
        GameObject& early = GameObject::Create("early");
        early.AddComponent<EarlyRecorder>(journal);
        // Nothing is called while the builder runs, as with fields set in an editor.
        EXPECT_TRUE(journal.empty());
    });
    Scene* scene = engine.LoadScene("Level");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(journal, (Journal{"early.Awake", "early.OnEnable", "late.Awake", "late.OnEnable"}));
    journal.clear();
    engine.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"early.Start", "late.Start", "early.Update", "late.Update", "early.LateUpdate",
                                "late.LateUpdate"}));
}

TEST_F(Lifecycle, ComponentCreatedDuringUpdateStartsNextFrameBeforeItsFirstCallbacks) {
    class Spawner : public Component {
    public:
        Journal* journal = nullptr;
        bool spawned = false;
        void Update() override {
            // Without this flag the second Step would create another child, whose Awake and
            // OnEnable would mix with the entries checked below.
            if (spawned) return;
            spawned = true;
            GameObject::Create("child").AddComponent<Recorder>(*journal);
        }
    };
    GameObject::Create("spawner").AddComponent<Spawner>().journal = &journal;
    engine.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"child.Awake", "child.OnEnable"}));  // no LateUpdate before Start
    engine.Step(0.02f);
    // Entries 0 and 1 are Awake and OnEnable from the first frame. Start at index 2 proves that no
    // update of any kind came before it.
    EXPECT_EQ(Only(journal, "child.").at(2), "child.Start");
    EXPECT_EQ(journal.back(), "child.LateUpdate");
}

TEST_F(Lifecycle, DeactivatingAParentDisablesTheTreeAndReactivatingEnablesWithoutNewAwakeOrStart) {
    GameObject& parent = GameObject::Create("parent");
    GameObject& child = GameObject::Create("child", &parent.transform());
    AddRecorder(parent, journal);
    AddRecorder(child, journal);
    engine.Step(0.02f);
    journal.clear();

    parent.SetActive(false);
    EXPECT_EQ(journal, (Journal{"parent.OnDisable", "child.OnDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    EXPECT_TRUE(child.activeSelf());
    engine.Step(0.02f);
    // Both entries are the OnDisable calls from before the Step, so a larger count would mean an
    // update had reached the inactive tree.
    EXPECT_EQ(journal.size(), 2u);  // no updates while inactive

    journal.clear();
    parent.SetActive(true);
    engine.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"parent.OnEnable", "child.OnEnable", "parent.FixedUpdate", "child.FixedUpdate",
                                "parent.Update", "child.Update", "parent.LateUpdate", "child.LateUpdate"}));
}

TEST_F(Lifecycle, ObjectCreatedInactiveAwakesOnlyWhenFirstActivated) {
    GameObject& a = GameObject::Create("a");
    // The object must be inactive before the recorder is added, or Awake would run at once and
    // there would be nothing left to hold back.
    a.SetActive(false);
    Recorder& r = AddRecorder(a, journal);
    r.SetEnabled(false);
    engine.Step(0.02f);
    EXPECT_TRUE(journal.empty());
    a.SetActive(true);
    EXPECT_EQ(journal, (Journal{"a.Awake"}));  // disabled: awake but not enabled
    r.SetEnabled(true);
    engine.Step(0.02f);
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"}));
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrameAndThenRefsReadNull) {
    class Killer : public Component {
    public:
        // The victim is held through a Ref because it dies at the end of the frame, when a raw
        // pointer would be left dangling.
        Ref<GameObject> victim;
        void Update() override { Engine::Current()->Destroy(victim.Get()); }
    };
    GameObject& victim = GameObject::Create("victim");
    GameObject& child = GameObject::Create("child", &victim.transform());
    Recorder& recorder = AddRecorder(victim, journal);
    AddRecorder(child, journal);
    // The refs are taken while the objects live. After the Step the plain references above dangle,
    // so the checks must go through these.
    const Ref<GameObject> victimRef(victim);
    const Ref<Recorder> recorderRef(recorder);
    const Ref<GameObject> childRef(child);
    auto& killer = GameObject::Create("killer").AddComponent<Killer>();
    killer.victim = victimRef;

    engine.Step(0.02f);
    // The victim still got its LateUpdate in the frame it was destroyed in.
    EXPECT_EQ(Only(journal, "victim.").back(), "victim.OnDestroy");
    // Destroy is called from an Update, yet the frame is finished for the victim: LateUpdate is in
    // the journal and OnDestroy comes last.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "victim.LateUpdate"), journal.end());
    EXPECT_EQ(victimRef.Get(), nullptr);
    EXPECT_EQ(recorderRef.Get(), nullptr);
    EXPECT_EQ(childRef.Get(), nullptr);
    EXPECT_EQ(Only(journal, "child.").back(), "child.OnDestroy");
}

TEST_F(Lifecycle, DestroyImmediateActsAtOnceAndAReusedSlotDoesNotRevive) {
    GameObject& a = GameObject::Create("a");
    AddRecorder(a, journal);
    const Ref<GameObject> ref(a);
    engine.DestroyImmediate(&a);
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
    EXPECT_FALSE(ref);
    // New objects give the engine the chance to reuse the freed slot. The old ref must stay null
    // rather than point at one of the fillers.
    for (int i = 0; i < 10; ++i) GameObject::Create("filler");
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(Lifecycle, DestroyingAComponentAloneKeepsItsObject) {
    GameObject& a = GameObject::Create("a");
    Recorder& r = AddRecorder(a, journal);
    engine.Step(0.02f);
    journal.clear();
    engine.Destroy(&r);
    // Destroy has so far been noted but not carried out, so the component is still found until the
    // next Step ends.
    EXPECT_NE(a.GetComponent<Recorder>(), nullptr);
    engine.Step(0.02f);
    EXPECT_EQ(a.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(Only(journal, "a.").back(), "a.OnDestroy");
    EXPECT_TRUE(Ref<GameObject>(a));
}

TEST_F(Lifecycle, AThrowingCallbackIsLoggedAndTheFrameGoesOn) {
    class Thrower : public Component {
    public:
        void Update() override { throw std::runtime_error("boom"); }
    };
    LogCapture log;
    // The throwing object is created before the good one, so the good one's last entry shows that
    // the frame carried on past the exception.
    GameObject::Create("bad").AddComponent<Thrower>();
    AddRecorder(GameObject::Create("good"), journal);
    engine.Step(0.02f);
    EXPECT_EQ(log.Count(LogLevel::Error, "Thrower on \"bad\" threw: boom"), 1);
    EXPECT_EQ(journal.back(), "good.LateUpdate");
}

// Turns its target off from within Update. The order of -1 runs it ahead of the recorder although
// the recorder is created first; otherwise r.Update would already be in the journal. The target
// must be set before the first Step, as it is used unchecked.
class Disabler : public Component {
public:
    static constexpr int kExecutionOrder = -1;
    Recorder* target = nullptr;
    void Update() override { target->SetEnabled(false); }
};

TEST_F(Lifecycle, DisablingAnotherComponentDuringUpdateSkipsIt) {
    Recorder& r = AddRecorder(GameObject::Create("r"), journal);
    GameObject::Create("d").AddComponent<Disabler>().target = &r;
    // The recorder is still enabled at the start of the frame and gets Start. Once disabled it
    // misses both Update and LateUpdate of that same frame.
    engine.Step(0.0f);
    EXPECT_EQ(journal, (Journal{"r.Awake", "r.OnEnable", "r.Start", "r.OnDisable"}));
}

TEST(Scenes, LoadAndUnloadAdditivelyWithFindInLoadAndHierarchyOrder) {
    Journal journal;
    Engine engine;
    engine.RegisterScene("Main", [&](Scene&) { AddRecorder(GameObject::Create("main"), journal); });
    engine.RegisterScene("Garage", [&](Scene&) {
        GameObject& root = GameObject::Create("garage");
        // The child gets its recorder before the root does, so a search that went by creation of
        // components would list garage-child first.
        AddRecorder(GameObject::Create("garage-child", &root.transform()), journal);
        AddRecorder(root, journal);
    });
    engine.LoadScene("Main");
    auto load = engine.LoadSceneAsync("Garage");
    // An asynchronous load is merely requested here and is carried out by the next Step.
    EXPECT_FALSE(load->isDone());
    engine.Step(0.02f);
    ASSERT_TRUE(load->isDone());
    EXPECT_TRUE(load->succeeded());
    EXPECT_EQ(engine.sceneCount(), 2);

    std::vector<std::string> names;
    for (Recorder* r : engine.FindObjectsOfType<Recorder>()) names.emplace_back(r->Name());
    // Scenes come in the order they were loaded, and within a scene a parent comes before its
    // children.
    EXPECT_EQ(names, (std::vector<std::string>{"main", "garage", "garage-child"}));

    auto unload = engine.UnloadSceneAsync("Garage");
    engine.Step(0.02f);
    EXPECT_TRUE(unload->isDone());
    EXPECT_EQ(engine.GetSceneByName("Garage"), nullptr);
    // The dot in the prefix matters: "garage." leaves out the entries of garage-child.
    EXPECT_EQ(Only(journal, "garage.").back(), "garage.OnDestroy");
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>().size(), 1u);

    LogCapture log;
    // A failed load still finishes, so isDone alone does not mean that the scene is there;
    // succeeded tells the two apart.
    auto missing = engine.LoadSceneAsync("Nowhere");
    engine.Step(0.02f);
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->succeeded());
    EXPECT_TRUE(log.Contains("\"Nowhere\" is not registered"));
}

TEST(Scenes, DontDestroyOnLoadSurvivesUnloadOfItsScene) {
    Engine engine;
    engine.RegisterScene("Level", [](Scene&) { GameObject::Create("manager"); });
    Scene* level = engine.LoadScene("Level");
    ASSERT_NE(level, nullptr);
    GameObject* manager = GameObject::Find("manager");
    ASSERT_NE(manager, nullptr);
    engine.DontDestroyOnLoad(*manager);
    engine.UnloadScene("Level");
    // Comparing pointers shows that the very same object survived, moved to another scene rather
    // than copied.
    EXPECT_EQ(GameObject::Find("manager"), manager);
    EXPECT_EQ(manager->scene().name(), "DontDestroyOnLoad");
}

TEST(Scenes, FindSkipsInactiveUnlessAsked) {
    Journal journal;
    Engine engine;
    GameObject& a = GameObject::Create("a");
    AddRecorder(a, journal);
    a.SetActive(false);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
    EXPECT_NE(engine.FindObjectOfType<Recorder>(true), nullptr);
    EXPECT_EQ(GameObject::Find("a"), nullptr);

    // Below an inactive object, deeper objects active themselves are skipped too.
    GameObject& root = GameObject::Create("root");
    GameObject& middle = GameObject::Create("middle", &root.transform());
    GameObject& leaf = GameObject::Create("leaf", &middle.transform());
    // The leaf stays active itself. Only the inactive parent hides it, so a search that checked
    // activeSelf alone would wrongly return it.
    Recorder& deep = AddRecorder(leaf, journal);
    middle.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(true), &deep);
    middle.SetActive(true);
    EXPECT_EQ(root.GetComponentInChildren<Recorder>(), &deep);
}

struct Physics : Subsystem {};
struct Renderer : Subsystem {};
// Being a Renderer too, it can answer a request for the base type, which lets the test check which
// of two matches wins.
struct FancyRenderer : Renderer {};

TEST(Subsystems, LookUpsFollowAddAndRemove) {
    Engine engine;
    Renderer plain;
    FancyRenderer fancy;
    EXPECT_EQ(engine.GetSubsystem<Renderer>(), nullptr);
    engine.AddSubsystem(&plain);
    engine.AddSubsystem(&fancy);
    EXPECT_EQ(engine.GetSubsystem<Renderer>(), &plain);  // the first added that is one
    EXPECT_EQ(engine.GetSubsystem<FancyRenderer>(), &fancy);
    EXPECT_EQ(engine.GetSubsystem<Physics>(), nullptr);
    // The earlier look-up answered with plain, so this also checks that no remembered answer
    // outlives the removal. Both subsystems are locals declared after the engine and end before
    // it, which is why each is taken out first.
    engine.RemoveSubsystem(&plain);
    EXPECT_EQ(engine.GetSubsystem<Renderer>(), &fancy);
    engine.RemoveSubsystem(&fancy);
    EXPECT_EQ(engine.GetSubsystem<Renderer>(), nullptr);
    EXPECT_EQ(engine.GetSubsystem<FancyRenderer>(), nullptr);
}

struct Tally {
    int value = 0;
};
// It has the same layout as Tally on purpose: the state must be told apart by type, not by size or
// contents.
struct OtherTally {
    int value = 0;
};

TEST(StaticState, EachEngineAndEachTypeHasItsOwn) {
    Engine first;
    first.StaticState<Tally>().value = 5;
    EXPECT_EQ(first.StaticState<OtherTally>().value, 0);
    {
        // The second engine lives beside the first and ends before it. Neither its value of 9 nor
        // its destruction may reach the first engine's state.
        Engine second;
        EXPECT_EQ(second.StaticState<Tally>().value, 0);
        second.StaticState<Tally>().value = 9;
    }
    EXPECT_EQ(first.StaticState<Tally>().value, 5);
}

struct Target : Component {};

// Each way a component that a search missed can come within its reach: the holder is made
// ready out of reach, missed, and then brought within reach.
struct LookupCase {
    const char* name;
    void (*prepare)(GameObject& holder, GameObject& hiddenParent);
    void (*reveal)(GameObject& holder);
};

class LookupAfterAMiss : public testing::TestWithParam<LookupCase> {};

TEST_P(LookupAfterAMiss, FindsWhatArrivesAndWhatRemainsWhenTheFoundOneGoes) {
    Engine engine;
    GameObject& hiddenParent = GameObject::Create("hiddenParent");
    hiddenParent.SetActive(false);
    GameObject& holder = GameObject::Create("holder");
    GetParam().prepare(holder, hiddenParent);
    ObjectLookup<Target> lookup;
    // The misses come first on purpose. A look-up that remembered "none" without noticing later
    // changes would still answer null after reveal has run.
    EXPECT_EQ(lookup.Get(engine), nullptr);
    EXPECT_EQ(lookup.Get(engine), nullptr);  // nothing changed: the same answer
    GetParam().reveal(holder);
    Target* found = lookup.Get(engine);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, holder.GetComponent<Target>());

    // Another was there already: when the found one goes, the next look-up finds it.
    Target& second = GameObject::Create("spare").AddComponent<Target>();
    // A second match must not change the answer while the found one is still within reach.
    EXPECT_EQ(lookup.Get(engine), found);
    // The same look-up object is asked after its answer was destroyed, so it has to drop the dead
    // pointer and search again.
    engine.DestroyImmediate(&holder);
    EXPECT_EQ(lookup.Get(engine), &second);
}

// The three cases reach the same end by adding the component, activating its object, or moving it
// to the root. In the last two the holder is put out of reach before Target is added, so the
// component is hidden from the moment it exists.
INSTANTIATE_TEST_SUITE_P(Engine, LookupAfterAMiss,
                         testing::Values(LookupCase{"ComponentAdded", [](GameObject&, GameObject&) {},
                                                    [](GameObject& holder) { holder.AddComponent<Target>(); }},
                                         LookupCase{"ObjectActivated",
                                                    [](GameObject& holder, GameObject&) {
                                                        holder.SetActive(false);
                                                        holder.AddComponent<Target>();
                                                    },
                                                    [](GameObject& holder) { holder.SetActive(true); }},
                                         LookupCase{"MovedOutFromUnderAnInactiveParent",
                                                    [](GameObject& holder, GameObject& hiddenParent) {
                                                        holder.transform().SetParent(&hiddenParent.transform());
                                                        holder.AddComponent<Target>();
                                                    },
                                                    [](GameObject& holder) { holder.transform().SetParent(nullptr); }}),
                         [](const testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A second base sits at an offset from the Component base: the look-up must land on it.
struct Clickable {
    // The virtual destructor makes the type polymorphic, though it has no tie to Component by
    // inheritance.
    virtual ~Clickable() = default;
    int clicks = 0;
};
struct Plain : Component {};
struct Button : Component, Clickable {
    double padding[3] = {};
};
// Gets its Clickable base through Button, one level further down, and is asked for by each of
// those types below.
struct FancyButton : Button {};

}  // namespace

TEST(ComponentLookups, ByBaseClassAnswerTheSameForEveryObjectAndEveryAskingType) {
    Engine engine;
    for (int round = 0; round < 2; ++round) {  // the second round answers from what the first learned
        GameObject& a = GameObject::Create("a");
        Plain& plain = a.AddComponent<Plain>();
        Button& button = a.AddComponent<Button>();
        GameObject& b = GameObject::Create("b");
        FancyButton& fancy = b.AddComponent<FancyButton>();

        EXPECT_EQ(a.GetComponent<Clickable>(), static_cast<Clickable*>(&button));
        EXPECT_EQ(b.GetComponent<Clickable>(), static_cast<Clickable*>(&fancy));
        EXPECT_EQ(b.GetComponent<Button>(), &fancy);
        EXPECT_EQ(a.GetComponent<FancyButton>(), nullptr);
        EXPECT_EQ(a.GetComponent<Plain>(), &plain);
        EXPECT_EQ(b.GetComponent<Plain>(), nullptr);
        // The transform counts as a component and comes first on an object, so a request for the
        // common base returns it ahead of plain.
        EXPECT_EQ(a.GetComponent<Component>(), static_cast<Component*>(&a.transform()));
        EXPECT_EQ(plain.GetComponent<Transform>(), &a.transform());
        std::vector<Clickable*> clickables;
        a.GetComponents(clickables);
        // GetComponents adds to the vector without clearing it, so the button found on the first
        // object is kept and the fancy one follows.
        b.GetComponents(clickables);
        EXPECT_EQ(clickables, (std::vector<Clickable*>{&button, &fancy}));
        // The objects go at the end of each round, so the second round asks the same types of new
        // objects, and an answer tied to an old object would show.
        engine.DestroyImmediate(&a);
        engine.DestroyImmediate(&b);
    }
}
