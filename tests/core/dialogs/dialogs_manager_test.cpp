/*
 * Drives the dialog manager through posting, closing, overlays, dim taps and toasts, and checks
 * what the player would see and what is announced. The fixture builds one canvas with three
 * dialogs, a dim layer and a toast, and wires them to the manager. Each test then posts or closes
 * dialogs and reads back visibility, sibling order, call counters and the recorded show and close
 * events. Anything that takes time, such as a fade, a toast or a hide clip, moves on only when the
 * test steps the engine.
 */
#include "core/dialogs/dialogs_manager.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"

using namespace engine;

namespace {

// Counts the calls and still forwards them to the base class, so the real show and hide behaviour
// runs while a test can tell one call from two.
class TestDialog : public AbstractDialog {
public:
    int shows = 0;
    int hides = 0;
    void Show() override {
        ++shows;
        AbstractDialog::Show();
    }
    void Hide() override {
        ++hides;
        AbstractDialog::Hide();
    }
    // Reads child 0, so the content container must stay the first child that SetUp gives a dialog.
    bool ContentShown() const { return transform().GetChild(0)->gameObject().activeSelf(); }
};

class Dialogs : public testing::Test {
protected:
    void SetUp() override {
        Engine::ConstructionScope scope(engine);
        GameObject& canvas = GameObject::Create("Canvas");
        // The creation order fixes the indices used by D(): 0 is Settings, 1 is Store and 2 is
        // Pause. The same names come back in the recorded events.
        for (const char* name : {"Settings", "Store", "Pause"}) {
            GameObject& d = GameObject::Create(name, &canvas.transform());
            GameObject::Create("Container", &d.transform());
            dialogs.push_back(&d.AddComponent<TestDialog>());
        }
        GameObject& dim = GameObject::Create("Dim", &canvas.transform());
        dim.AddComponent<ui::CanvasGroup>().alpha = 0.0f;
        fade = &dim.AddComponent<DialogBackgroundFade>();

        GameObject& toastObject = GameObject::Create("Toast", &canvas.transform());
        GameObject& toastContent = GameObject::Create("Container", &toastObject.transform());
        toastButton = &GameObject::Create("Button", &toastContent.transform()).AddComponent<ui::Button>();
        toast = &toastObject.AddComponent<Toast>();

        manager = &GameObject::Create("Dialogs").AddComponent<UIDialogsManager>();
        manager->backgroundFade = fade;
        manager->toast = toast;
        // Both events write to one list, so a test can check the order of closes and shows
        // relative to each other, not just their number.
        manager->OnShow.Add([this](const std::string& n) { events.push_back("show " + n); });
        manager->OnClose.Add([this](const std::string& n) { events.push_back("close " + n); });
    }

    // Each step is 0.1 s, so Frames(4) stands for 0.4 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(0.1f);
    }
    TestDialog& D(int i) { return *dialogs[size_t(i)]; }
    Transform* DimParent() { return fade->transform().parent(); }
    int DimIndex() { return fade->transform().GetSiblingIndex(); }

    Engine engine;
    std::vector<TestDialog*> dialogs;
    DialogBackgroundFade* fade = nullptr;
    Toast* toast = nullptr;
    ui::Button* toastButton = nullptr;
    UIDialogsManager* manager = nullptr;
    std::vector<std::string> events;
};

TEST_F(Dialogs, ContentStartsHiddenAndOneDialogShowsAtATimeInQueueOrder) {
    EXPECT_FALSE(D(0).ContentShown());
    manager->PostDialog(D(0));
    manager->PostDialog(D(1));
    manager->PostDialog(D(1));  // already queued: not twice
    // The dialog on screen stays in the queue as its head, so the count is 2 with one shown and
    // one waiting.
    EXPECT_EQ(manager->Queue().size(), 2u);
    EXPECT_TRUE(D(0).ContentShown());
    EXPECT_FALSE(D(1).ContentShown());
    manager->CloseActiveDialog();
    EXPECT_TRUE(D(1).visible);
    EXPECT_EQ(events, (std::vector<std::string>{"show Settings", "close Settings", "show Store"}));
}

TEST_F(Dialogs, TheDimLayerSitsRightUnderTheTopDialogAndFadesOverUnscaledTime) {
    // With game time stopped, the fade can finish only if it runs on unscaled time.
    Time::SetTimeScale(0.0f);
    manager->PostDialog(D(1));
    // The dim layer was created after the three dialogs, at sibling index 3, while Store has index
    // 1. The check therefore holds only if posting reorders them.
    EXPECT_LT(DimIndex(), D(1).transform().GetSiblingIndex());
    EXPECT_FALSE(fade->canvasGroup()->blocksRaycasts);  // no clicks while fading in
    Frames(4);
    EXPECT_FLOAT_EQ(fade->canvasGroup()->alpha, 1.0f);
    EXPECT_TRUE(fade->canvasGroup()->blocksRaycasts);

    manager->PostOverlayDialog(D(2));  // an overlay: the dialog below stays on screen
    EXPECT_TRUE(D(1).visible);
    // The order is now Store, dim, Pause: the dim layer covers the lower dialog but not the
    // overlay.
    EXPECT_EQ(DimIndex(), D(2).transform().GetSiblingIndex() - 1);
    EXPECT_GT(DimIndex(), D(1).transform().GetSiblingIndex());
    manager->CloseActiveDialog();  // back under the dialog below, which is shown again
    EXPECT_LT(DimIndex(), D(1).transform().GetSiblingIndex());
    // One show comes from the post and the second from the overlay closing, so Show must cope with
    // a dialog that is already visible.
    EXPECT_EQ(D(1).shows, 2);

    manager->CloseActiveDialog();
    Frames(4);
    EXPECT_FLOAT_EQ(fade->canvasGroup()->alpha, 0.0f);
    EXPECT_FALSE(fade->canvasGroup()->blocksRaycasts);
}

TEST_F(Dialogs, ASecondTapOnTheDimWhileTheDialogClosesDoesNothing) {
    manager->PostDialog(D(0));
    Frames(4);
    manager->OnClickDialogFade();
    manager->OnClickDialogFade();
    EXPECT_EQ(D(0).hides, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"show Settings", "close Settings"}));

    D(1).cancelable = false;
    // The queue is empty again here, so Store shows at once and the tap reaches a dialog that is
    // not cancelable.
    manager->PostDialog(D(1));
    manager->OnClickDialogFade();
    EXPECT_TRUE(D(1).visible);
}

TEST_F(Dialogs, ClosingADialogOutsideTheQueueStillAnnouncesItAndReshowsTheHead) {
    manager->PostDialog(D(0));
    // Pause was never posted. Its close is announced all the same, and Settings, still the head,
    // is announced a second time without a new post.
    manager->CloseDialog(&D(2));
    EXPECT_EQ(events, (std::vector<std::string>{"show Settings", "close Pause", "show Settings"}));
    events.clear();
    manager->CloseActiveDialog();
    manager->CloseActiveDialog();  // empty queue: nothing to announce
    EXPECT_EQ(events, (std::vector<std::string>{"close Settings"}));
}

TEST_F(Dialogs, AToastShowsForItsTimeOutsideTheQueueAndKeepsItsClickActions) {
    manager->PostDialog(D(0));
    int clicks = 0;
    manager->PostToast(
        localization::LocalizedString("toast_cloud"), [&] { ++clicks; }, 1.0f);
    EXPECT_TRUE(toast->visible);
    EXPECT_EQ(manager->Queue().size(), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"show Settings"}));
    toastButton->Press();
    EXPECT_EQ(clicks, 1);
    // 0.9 s is short of the toast's 1 s and two more frames make 1.1 s. Neither check falls on the
    // limit itself, where summed float steps could go either way. The press above has not closed
    // the toast early.
    Frames(9);
    EXPECT_TRUE(toast->visible);
    Frames(2);
    EXPECT_FALSE(toast->visible);
    EXPECT_TRUE(D(0).visible);
}

TEST_F(Dialogs, ADialogWithAnAnimatorHidesItsContentOnlyWhenTheHideClipEnds) {
    auto controller = std::make_shared<anim::AnimatorController>();
    controller->parameters = {{"show"}, {"hide"}};
    auto hideClip = std::make_shared<anim::AnimationClip>();
    hideClip->length = 0.3f;
    // The event sits at 0.3 s, the full length of the clip, and it is what lets the dialog hide
    // its content.
    hideClip->events.push_back({0.3f, "OnHideAnimationFinished", nullptr});
    controller->states = {{"Hidden", nullptr}, {"Shown", nullptr}, {"Hiding", hideClip}};
    controller->transitions = {{"", "Shown", {{"show"}}}, {"", "Hiding", {{"hide"}}}};
    auto& animator = D(0).gameObject().AddComponent<anim::Animator>();
    animator.controller = controller;
    animator.Rebind();
    D(0).animator = &animator;

    manager->PostDialog(D(0));
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Shown"));
    manager->CloseActiveDialog();
    Frames(1);
    EXPECT_TRUE(animator.IsInState("Hiding"));
    EXPECT_TRUE(D(0).ContentShown());  // the hide clip is still playing
    // One frame has played 0.1 s of the clip at most; four more carry it past 0.3 s.
    Frames(4);
    EXPECT_FALSE(D(0).ContentShown());
}

}  // namespace
