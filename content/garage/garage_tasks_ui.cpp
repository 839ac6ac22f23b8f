/*
 * Builds the object trees for the garage's task and achievement buttons, the dialog they share,
 * the daily reward dialog and two toasts, then hands the made parts to the components that drive
 * them. BuildTasksInterface runs the steps in order, because later ones take references to what
 * earlier ones made: the daily dialog needs the tasks button, and the button handlers need the
 * dialog. Rows for both tabs come from BuildRow, built in place for the tasks tab or through the
 * template that RegisterTasksTemplates adds to the engine. Handlers hold engine::Ref copies and
 * test them when they run.
 */
#include "content/garage/garage_tasks_ui.h"

#include <memory>
#include <string>
#include <vector>

#include "content/garage/garage_ui_parts.h"
#include "content/ui_animations.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/style/style.h"
#include "garage/click_guard.h"
#include "garage/tasks_garage_link.h"
#include "garage/ui_garage_manager.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/localization/localization.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/daily_rewards.h"
#include "progression/task_assets.h"
#include "progression/task_ui.h"

namespace content {

// The row's own object is named kTaskRow plus the index, and the button adds a suffix: index 1
// gives "TaskRow1Button". BuildTasksDialog names its buttons through this function too, so a
// lookup by name keeps matching.
std::string garage_names::TaskRowButtonName(int index) {
    return std::string(kTaskRow) + std::to_string(index) + "Button";
}

namespace {

using engine::GameObject;
using Quoravel::UI::DailyRewardsDialog;
using Quoravel::UI::DailyTaskUI;
using Quoravel::UI::TasksAchievementsDialog;

// Rows built in advance for the tasks tab. They have to fit the fixed 640 units of a page, as that
// tab doesn't scroll.
constexpr int kTaskRows = 3;
// Also sets the width of both pages (1300 + 40) and of the achievements list, so a wider row has
// to be checked against the 1420-unit window.
constexpr float kRowWidth = 1300.0f;
constexpr float kRowHeight = 190.0f;

// Gives the current palette to code that is handed no Style, as in the achievement row template.
// With no Style instance it falls back to a default-constructed palette instead of following a
// null pointer.
Style::Colors Colors() {
    const Style* style = Style::Instance();
    return style ? style->colors : Style::Colors{};
}

// A button at the left edge: its name, "finished/total" over a bar, and a badge.
template <class B>
B& MakeTasksButton(const std::string& name, const std::string& labelKey, GameObject& canvas, float y,
                   const Style::Colors& c) {
    // An empty key makes MakeButton skip its own label, which would fill the whole button. The
    // name goes in a strip 8 to 58 units from the top instead, and the bar takes 14 to 54 from the
    // bottom, so the two stay apart in a height of 120.
    MadeButton made =
        MakeButton(name, canvas.transform(), Box{{0, 1}, {0, 1}, {40, y}, {300, 120}}, c.tabNormal, {}, 0, c.mainText);
    engine::Transform& b = made.image->transform();
    Localized(Label(name + "Label", b, Box{{0.5f, 1}, {0.5f, 1}, {0, -8}, {280, 50}}, 34, c.mainText), labelKey);
    Picture(name + "Bar", b, Box{{0.5f, 0}, {0.5f, 0}, {0, 14}, {260, 40}}, c.progressBarNormal).raycastTarget = false;
    // The fill has the same box as the bar and is made after it, so it lies on top; the count is
    // made after both and stays readable over them.
    ui::Image& fill = Picture(name + "BarFill", b, Box{{0.5f, 0}, {0.5f, 0}, {0, 14}, {260, 40}}, c.progressBarFilled);
    fill.type = ui::Image::Type::Filled;
    fill.raycastTarget = false;
    ui::Text& count = Label(name + "Count", b, Box{{0.5f, 0}, {0.5f, 0}, {0, 14}, {260, 40}}, 30, c.mainText);
    // The pivot is the badge's centre, so it overhangs the corner: the centre is 6 units inside
    // and half the size is 22, which puts 16 units outside the button.
    ui::Image& badge =
        Picture(name + "Badge", b, Box{{1, 1}, {0.5f, 0.5f}, {-6, -6}, {44, 44}}, c.buttonColorNegative, "button");
    badge.raycastTarget = false;
    // The badge starts hidden, and the component gets it as its indicator to switch on.
    badge.gameObject().SetActive(false);
    // B goes on the object that carries the ui::Button, and BuildTasksInterface relies on that
    // when it fetches the button from the component's object. Any B must have the three fields
    // filled below.
    auto& button = made.image->gameObject().AddComponent<B>();
    button.progressImage = &fill;
    button.progressText = &count;
    button.indicator = &badge.gameObject();
    return button;
}

// One row: picture, goal, reward slots, progress, and the collect button.
DailyTaskUI& BuildRow(GameObject& row, const Style::Colors& c, const std::string& buttonName) {
    // Reuses the RectTransform if the object has one, as rows from CreateUIObject and from the
    // template do, and adds one otherwise.
    auto& rect = row.GetComponent<ui::RectTransform>() ? *row.GetComponent<ui::RectTransform>()
                                                       : row.AddComponent<ui::RectTransform>();
    // The layout groups that hold the rows have child size control switched off, so the row has to
    // bring its own size.
    rect.sizeDelta = {kRowWidth, kRowHeight};
    ui::Image& back = row.AddComponent<ui::Image>();
    back.sprite = "panel";
    back.type = ui::Image::Type::Sliced;
    back.color = c.buttonColorDark;
    engine::Transform& r = row.transform();
    auto& ui = row.AddComponent<DailyTaskUI>();
    ui.animator = &AddTaskRowAnimator(row);
    ui.taskImage = &Picture("TaskImage", r, Box{{0, 0.5f}, {0, 0.5f}, {20, 0}, {140, 140}}, engine::Color(1, 1, 1, 1));
    ui.taskImage->raycastTarget = false;
    ui::Text& title =
        Label("TaskTitle", r, Box{{0, 1}, {0, 1}, {180, -16}, {760, 70}}, 36, c.mainText, ui::TextAnchor::MiddleLeft);
    // The row keeps the LocalizedText and not the plain Text, so the goal can be changed by key
    // and still follow the language.
    ui.taskTitle = &Localized(title, "");
    for (int j = 0; j < kTaskRewardSlots; ++j) {
        // Slot j starts at 180 + 200 * j: slot 0 spans 180 to 370 and slot 1 starts at 380. The
        // collect button's left edge is at 1300 - 30 - 300 = 970, just where slot 3 would end, so
        // a fifth slot would run under it.
        GameObject& slot =
            Element("Reward" + std::to_string(j), r, Box{{0, 0}, {0, 0}, {180 + 200.0f * float(j), 16}, {190, 60}});
        RewardUI reward;
        reward.rewardIcon = &Picture("RewardIcon", slot.transform(), Box{{0, 0.5f}, {0, 0.5f}, {0, 0}, {54, 54}},
                                     engine::Color(1, 1, 1, 1));
        reward.rewardIcon->raycastTarget = false;
        reward.rewardValue = &Label("RewardValue", slot.transform(), Box{{0, 0.5f}, {0, 0.5f}, {60, 0}, {130, 54}}, 34,
                                    c.mainText, ui::TextAnchor::MiddleLeft);
        // Slots are added in order, so rewards[j] is the j-th from the left. The vector takes a
        // copy, which is why both fields are set first.
        ui.rewards.push_back(reward);
    }
    // Back, fill and number hang under one object, so the whole bar can be shown or hidden through
    // rewardProgressBar. It ends 74 units below the row's top, and the collect button starts at
    // 80.
    GameObject& bar = Element("RewardProgressBar", r, Box{{1, 1}, {1, 1}, {-30, -30}, {300, 44}});
    Picture("Back", bar.transform(), Fill(), c.progressBarNormal).raycastTarget = false;
    // The back is reached by index because the line above keeps no reference to it. It is child 0
    // only while it is the first thing made under the bar.
    Stretch(bar.transform().GetChild(0)->gameObject());
    ui::Image& fill = Picture("Fill", bar.transform(), Fill(), c.progressBarFilled);
    Stretch(fill.gameObject());
    fill.type = ui::Image::Type::Filled;
    fill.raycastTarget = false;
    ui.rewardProgressBar = &bar;
    ui.rewardProgress = &fill;
    ui.rewardProgressText = &Label("RewardProgressText", bar.transform(), Fill(), 30, c.mainText);
    Stretch(ui.rewardProgressText->gameObject());
    // The label is made by hand below because the row needs its LocalizedText, and MadeButton
    // hands back only the plain Text.
    MadeButton collect =
        MakeButton(buttonName, r, Box{{1, 0}, {1, 0}, {-30, 20}, {300, 90}}, c.buttonColorPositive, {}, 0, c.mainText);
    ui::Text& label = Label("TaskRowButtonLabel", collect.image->transform(), Fill(), 38, c.mainText);
    Stretch(label.gameObject());
    ui.button = collect.button;
    ui.buttonImage = collect.image;
    ui.buttonText = &Localized(label, "");
    // The list has no keys of its own, so its order ties a text to a state: waiting, in progress,
    // collect, ended. Keep that order when adding or changing a text.
    ui.buttonStateTexts = {
        localization::LocalizedString("UI Task Waiting"), localization::LocalizedString("UI Task In Progress"),
        localization::LocalizedString("UI Task Collect"), localization::LocalizedString("UI Task Ended")};
    // The row is passed as the owner of the click and captured as a Ref, so a tap does nothing
    // once the row is gone.
    Garage::AddGuardedClick(*collect.button, &ui, [row = engine::Ref<DailyTaskUI>(&ui)] {
        if (row) row->OnButtonClick();
    });
    return ui;
}

// Builds the same row as the tasks tab, but with a constant button name. Rows made from the
// template therefore share that name, and a lookup by name can't tell them apart.
void BuildAchievementRow(GameObject& root) { BuildRow(root, Colors(), "AchievementRowButton"); }

// A page of the dialog that its tab shows.
GameObject& Page(const std::string& name, engine::Transform& window) {
    // The page stands on the window's bottom edge with a margin of 30, so its top is at 670 of the
    // window's 860. The tabs end 120 units below the top, at 740, which leaves 70 units between
    // them.
    GameObject& page = Element(name, window, Box{{0.5f, 0}, {0.5f, 0}, {0, 30}, {kRowWidth + 40, 640}});
    return page;
}

// x is the tab's centre measured from the window's middle. With the 400-unit width, centres at
// -220 and 220 leave a gap of 40.
ui::Toggle& Tab(const std::string& name, const std::string& key, engine::Transform& window, float x,
                ui::ToggleGroup& group, GameObject& page, const Style::Colors& c) {
    return MakeTab(name, key, window, Box{{0.5f, 1}, {0.5f, 1}, {x, -30}, {400, 90}}, group, page,
                   TabLook{c.tabNormal, c.tabSelected, c.mainText, 40});
}

// Builds the pages first, then the tabs that switch them, then the component whose fields point at
// both. The component sits on the outer stretched object, while what the player sees hangs under a
// content child. The dialog is returned so that the caller can attach its reward and opening
// handlers.
TasksAchievementsDialog& BuildTasksDialog(GameObject& canvas, const Style::Colors& c, UIDialogsManager& dialogs) {
    GameObject& dialogObject = Element(garage_names::kTasksDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("TasksDialogContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("TasksDialogWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1420, 860}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();

    GameObject& tasksPage = Page("TasksPage", w);
    GameObject& rows = Element("TaskRows", tasksPage.transform(), Fill());
    Stretch(rows);
    auto& column = rows.AddComponent<ui::VerticalLayoutGroup>();
    column.spacing = 20;
    // The group places the rows but leaves their size alone. Three rows of 190 with two gaps of 20
    // take 610 of the page's 640 units.
    column.childControlWidth = column.childControlHeight = false;
    column.childForceExpandWidth = column.childForceExpandHeight = false;
    column.childAlignment = ui::TextAnchor::UpperCenter;
    // Lies over the same area as the rows, as a sibling and not a child of them, so the dialog can
    // show the message apart from the row objects.
    ui::Text& allDone = Label("AllTasksCompleted", tasksPage.transform(), Fill(), 44, c.dialogTitle);
    Stretch(allDone.gameObject());
    Localized(allDone, "UI All Tasks Completed");

    GameObject& achievementsPage = Page("AchievementsPage", w);
    auto& scroll = achievementsPage.AddComponent<ui::ScrollRect>();
    // Cuts off the rows that are scrolled past the page's edges; without it they would be drawn
    // over the tabs and the window's border.
    achievementsPage.AddComponent<ui::RectMask2D>();
    // Fully transparent, but unlike the decorative pictures it doesn't switch raycasts off, so a
    // drag that begins between two rows still has something to hit. It must be made before the
    // list, both to be child 0 on the next line and to lie behind the rows.
    Picture("AchievementsViewport", achievementsPage.transform(), Fill(), engine::Color(0, 0, 0, 0));
    Stretch(achievementsPage.transform().GetChild(0)->gameObject());
    // Starts with no height; the size fitter below sets it from the rows. Anchor and pivot are at
    // the top, so the list grows downwards: five rows need 5 * 190 + 4 * 20 = 1030 units, 390 more
    // than the page shows.
    GameObject& list =
        Element("AchievementsList", achievementsPage.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, 0}, {kRowWidth, 0}});
    auto& listColumn = list.AddComponent<ui::VerticalLayoutGroup>();
    listColumn.spacing = 20;
    listColumn.childControlWidth = listColumn.childControlHeight = false;
    listColumn.childForceExpandWidth = listColumn.childForceExpandHeight = false;
    list.AddComponent<ui::ContentSizeFitter>().verticalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
    scroll.content = list.GetComponent<ui::RectTransform>();
    scroll.horizontal = false;

    // Both tabs join this one group, which keeps them exclusive; each tab's own handler shows or
    // hides its page.
    auto& group = window.gameObject().AddComponent<ui::ToggleGroup>();
    ui::Toggle& tasksTab = Tab(garage_names::kTasksTab, "UI Tasks", w, -220, group, tasksPage, c);
    ui::Toggle& achievementsTab =
        Tab(garage_names::kAchievementsTab, "UI Achievements", w, 220, group, achievementsPage, c);
    MadeButton close = MakeButton(garage_names::kTasksDialogClose, w, Box{{1, 1}, {1, 1}, {-24, -24}, {100, 100}},
                                  c.buttonColorNegative, {}, 0, c.mainText);
    ui::Text& cross = Label("Cross", close.image->transform(), Fill(), 56, c.mainText);
    Stretch(cross.gameObject());
    // A plain mark that reads the same in any language, so it gets no LocalizedText.
    cross.SetText("X");

    AddDialogAnimator(dialogObject);
    auto& dialog = dialogObject.AddComponent<TasksAchievementsDialog>();
    dialog.dialogsManager = &dialogs;
    dialog.allTasksCompleted = &allDone.gameObject();
    dialog.achievementsContainer = &list.transform();
    dialog.tasksButton = &tasksTab;
    dialog.achivementsButton = &achievementsTab;
    // This is a template name and not an object. RegisterTasksTemplates has to run before a row is
    // made from it.
    dialog.achievementUIItem = garage_names::kAchievementRowTemplate;
    for (int i = 0; i < kTaskRows; ++i) {
        GameObject& row =
            ui::CreateUIObject(std::string(garage_names::kTaskRow) + std::to_string(i), &rows.transform());
        DailyTaskUI& rowUi = BuildRow(row, c, garage_names::TaskRowButtonName(i));
        // Gives the row its way back to the dialog. Rows are added in index order, so
        // tasksItemsUI[i] is the object named "TaskRow" plus i.
        rowUi.dailyTasksDialog = &dialog;
        dialog.tasksItemsUI.emplace_back(&rowUi);
    }
    const engine::Ref<TasksAchievementsDialog> dialogRef(&dialog);
    const engine::Ref<UIDialogsManager> dialogsRef(&dialogs);
    // The call to the dialogs manager hangs on the dialog's onClose and not on the cross, which
    // calls OnClickCloseTaskDialog. Whatever raises onClose thus closes the dialog by the same
    // route.
    dialog.onClose.AddOwned(&dialog, [dialogRef, dialogsRef] {
        if (dialogsRef && dialogRef) dialogsRef->CloseDialog(dialogRef.Get());
    });
    Garage::AddGuardedClick(*close.button, &dialog, [dialogRef] {
        if (dialogRef) dialogRef->OnClickCloseTaskDialog();
    });
    // Runs after the tab has its group and handler, so switching it on also shows the tasks page
    // and sets the selected colour. The other page is hidden directly, since its tab's handler
    // runs only on a change.
    tasksTab.SetIsOn(true);
    achievementsPage.SetActive(false);
    return dialog;
}

// A toast at the top: the task's picture, a heading and the goal.
template <class T>
T& BuildToast(const std::string& name, const std::string& headingKey, GameObject& canvas, const Style::Colors& c) {
    // Works for any T with image, description and cancelable fields. The component goes on the
    // outer object and the visible parts go under a content child, which the end of the function
    // relies on.
    GameObject& toastObject = Element(name, canvas.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -30}, {900, 170}});
    GameObject& content = Element(name + "Content", toastObject.transform(), Fill());
    Stretch(content);
    ui::Image& panel = Picture(name + "Panel", content.transform(), Fill(), c.buttonColorDark, "panel");
    panel.type = ui::Image::Type::Sliced;
    Stretch(panel.gameObject());
    // A toast tells, it never stands in the way of a tap.
    panel.raycastTarget = false;
    engine::Transform& p = panel.transform();
    ui::Image& picture =
        Picture(name + "Image", p, Box{{0, 0.5f}, {0, 0.5f}, {20, 0}, {130, 130}}, engine::Color(1, 1, 1, 1));
    picture.raycastTarget = false;
    Localized(Label(name + "Heading", p, Box{{0, 1}, {0, 1}, {170, -10}, {700, 60}}, 40, c.dialogTitle,
                    ui::TextAnchor::MiddleLeft),
              headingKey);
    ui::Text& description = Label(name + "Description", p, Box{{0, 0}, {0, 0}, {170, 14}, {700, 80}}, 34, c.mainText,
                                  ui::TextAnchor::MiddleLeft);
    AddDialogAnimator(toastObject);
    auto& toast = toastObject.AddComponent<T>();
    toast.image = &picture;
    toast.description = &Localized(description, "");
    toast.cancelable = false;
    // Hides the content alone. The toast's own object stays active, so its component isn't
    // switched off along with the picture.
    content.SetActive(false);
    return toast;
}

// The shine behind an achievement's picture: a pulse of light while the toast shows.
void AddShine(ToastAchievementDone& toast, const Style::Colors& c) {
    // Takes the picture's parent, so toast.image must be set already, as BuildToast does. The
    // shine spans 0 to 170 and the picture 20 to 150: they share the centre at 85, and the shine
    // shows 20 units on each side.
    engine::Transform& panel = *toast.image->transform().parent();
    ui::Image& shine =
        Picture("Shine", panel, Box{{0, 0.5f}, {0, 0.5f}, {0, 0}, {170, 170}}, c.progressBarFilled, "button");
    shine.raycastTarget = false;
    // The shine is made after the picture and the texts and would cover them; moving it to the
    // front of the child list puts it behind.
    shine.transform().SetAsFirstSibling();
    auto clip = std::make_shared<anim::AnimationClip>();
    clip->name = "Shine";
    clip->length = 1.0f;
    clip->wrapMode = anim::WrapMode::Loop;
    // Opacity goes from 0.2 up to 0.8 at half a second and back to 0.2 at one second. The first
    // and last values are equal, so the loop has no visible jump.
    clip->curves = {
        {"", anim::Property::ColorA, engine::AnimationCurve({{0, 0.2f, 0, 0}, {0.5f, 0.8f, 0, 0}, {1, 0.2f, 0, 0}})}};
    auto& animation = shine.gameObject().AddComponent<anim::Animation>();
    animation.clip = clip;
    animation.clips = {clip};
    // Neither the clip nor its object is started here: the toast gets both through animationShine
    // and has to activate the object as well as play the clip.
    animation.playAutomatically = false;
    toast.animationShine = &animation;
    shine.gameObject().SetActive(false);
}

// Builds the window, a strip with one item per day, the slots for today's rewards, the countdown
// and the collect button. No closing button is made, so collecting is the one action offered here.
DailyRewardsDialog& BuildDailyRewardsDialog(GameObject& canvas, const Style::Colors& c, UIDialogsManager& dialogs) {
    GameObject& dialogObject = Element(garage_names::kDailyRewardsDialog, canvas.transform(), Fill());
    Stretch(dialogObject);
    GameObject& content = Element("DailyRewardsContent", dialogObject.transform(), Fill());
    Stretch(content);
    ui::Image& window = Picture("DailyRewardsWindow", content.transform(),
                                Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1700, 820}}, c.tabNormal, "button");
    window.type = ui::Image::Type::Sliced;
    engine::Transform& w = window.transform();
    Localized(Label("DailyRewardsTitle", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -24}, {1200, 80}}, 56, c.dialogTitle),
              "UI Daily Rewards");

    AddDialogAnimator(dialogObject);
    // The component has to exist before the strip, because the loop over the days reads
    // dayItemHeightNormal from it and fills its daysItems.
    auto& dialog = dialogObject.AddComponent<DailyRewardsDialog>();
    dialog.dialogsManager = &dialogs;
    // Seven items fit: 7 * 214 plus 6 gaps of 12 is 1570 of the 1620 units. An eighth would need
    // 1796.
    GameObject& strip = Element("DaysStrip", w, Box{{0.5f, 1}, {0.5f, 1}, {0, -130}, {1620, 320}});
    auto& row = strip.AddComponent<ui::HorizontalLayoutGroup>();
    row.spacing = 12;
    // Size control is off, so each item keeps the size set in the loop and one day may be taller
    // than its neighbours.
    row.childControlWidth = row.childControlHeight = false;
    row.childForceExpandWidth = row.childForceExpandHeight = false;
    row.childAlignment = ui::TextAnchor::UpperCenter;
    for (int d = 0; d < kDailyRewardDays; ++d) {
        GameObject& day = ui::CreateUIObject("Day" + std::to_string(d), &strip.transform());
        day.GetComponent<ui::RectTransform>()->sizeDelta = {214, float(dialog.dayItemHeightNormal)};
        ui::Image& back = day.AddComponent<ui::Image>();
        back.sprite = "button";
        back.type = ui::Image::Type::Sliced;
        // The last day stands out by its colour here and its icon below. Both are chosen by
        // position and not read from dailyRewards.
        back.color = d == kDailyRewardDays - 1 ? c.buttonColorPositive : c.buttonColorDark;
        day.AddComponent<ui::CanvasGroup>();
        ui::Text& label =
            Label("DayLabel", day.transform(), Box{{0.5f, 1}, {0.5f, 1}, {0, -10}, {200, 60}}, 36, c.mainText);
        // Days count from zero in code and from one on screen: d = 0 shows 1.
        Localized(label, "UI Daily Day").SetArguments({std::to_string(d + 1)});
        Picture("DayIcon", day.transform(), Box{{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -20}, {110, 110}},
                engine::Color(1, 1, 1, 1), d == kDailyRewardDays - 1 ? "hard_currency" : "coins")
            .raycastTarget = false;
        dialog.daysItems.emplace_back(day.GetComponent<ui::RectTransform>());
    }
    GameObject& today = Element("TodayRewards", w, Box{{0.5f, 0}, {0.5f, 0}, {-200, 170}, {900, 100}});
    for (int j = 0; j < kTaskRewardSlots; ++j) {
        RewardUI slot;
        // Icon j starts at 300 * j and its value 90 further on: for j = 1 the icon spans 300 to
        // 380 and the value 390 to 590. Three slots fill the 900 units.
        slot.rewardIcon =
            &Picture("TodayIcon" + std::to_string(j), today.transform(),
                     Box{{0, 0.5f}, {0, 0.5f}, {300.0f * float(j), 0}, {80, 80}}, engine::Color(1, 1, 1, 1));
        slot.rewardIcon->raycastTarget = false;
        slot.rewardValue = &Label("TodayValue" + std::to_string(j), today.transform(),
                                  Box{{0, 0.5f}, {0, 0.5f}, {90 + 300.0f * float(j), 0}, {200, 80}}, 48, c.mainText,
                                  ui::TextAnchor::MiddleLeft);
        dialog.rewards.push_back(slot);
    }
    ui::Text& timer = Label("NextRewardTimer", w, Box{{0, 0}, {0, 0}, {40, 40}, {600, 60}}, 32, c.subText,
                            ui::TextAnchor::MiddleLeft);
    dialog.nextRewardTimer = &Localized(timer, "UI Daily Next");
    MadeButton collect = MakeButton(garage_names::kDailyCollect, w, Box{{1, 0}, {1, 0}, {-40, 40}, {420, 150}},
                                    c.buttonColorPositive, "UI Task Collect", 56, c.mainText);
    // With no current engine the reward table is left null instead of being looked up.
    dialog.dailyRewards =
        engine::Engine::Current() ? engine::Engine::Current()->assets().Find<DailyRewardsSO>() : nullptr;
    dialog.cancelable = false;
    Garage::AddGuardedClick(*collect.button, &dialog, [d = engine::Ref<DailyRewardsDialog>(&dialog)] {
        if (d) d->OnClickCollect();
    });
    return dialog;
}

}  // namespace

// Registers a way to build a row and not a finished row. The callback gets just the bare root, so
// the colours come from Colors() at the time the row is made.
void RegisterTasksTemplates(engine::Engine& engine) {
    engine.templates().Register(garage_names::kAchievementRowTemplate, [](GameObject& root) {
        root.AddComponent<ui::RectTransform>();
        BuildAchievementRow(root);
    });
}

// The order here also decides what covers what under the canvas: buttons first, dialogs over them,
// toasts last and on top.
void BuildTasksInterface(GameObject& canvas, const Style& style, UIDialogsManager& dialogs, UIGarageManager& manager) {
    const Style::Colors& c = style.colors;
    canvas.AddComponent<TasksGarageLink>();
    // The two buttons are 120 high, so tops at -150 and -290 leave 20 units between them.
    auto& tasksButton = MakeTasksButton<TasksButton>(garage_names::kTasksButton, "UI Tasks", canvas, -150, c);
    auto& achievementsButton =
        MakeTasksButton<AchievementsButton>(garage_names::kAchievementsButton, "UI Achievements", canvas, -290, c);
    manager.tasksButton = &tasksButton;

    TasksAchievementsDialog& dialog = BuildTasksDialog(canvas, c, dialogs);
    const engine::Ref<TasksAchievementsDialog> dialogRef(&dialog);
    const engine::Ref<UIGarageManager> managerRef(&manager);
    // Passes a collected reward on to the garage manager. The dialog owns the subscription, while
    // the manager is held as a Ref and tested on each call.
    dialog.onRewardCollectedEvent.AddOwned(&dialog, [managerRef] {
        if (managerRef) managerRef->OnRewardCollected();
    });
    // The buttons open the same dialog and differ in the tab they switch to.
    Garage::AddGuardedClick(*tasksButton.gameObject().GetComponent<ui::Button>(), &dialog, [dialogRef] {
        if (dialogRef) dialogRef->ShowAndSwitchToTasks();
    });
    Garage::AddGuardedClick(*achievementsButton.gameObject().GetComponent<ui::Button>(), &dialog, [dialogRef] {
        if (dialogRef) dialogRef->ShowAndSwitchToAchivements();
    });

    DailyRewardsDialog& daily = BuildDailyRewardsDialog(canvas, c, dialogs);
    daily.tasksButton = &tasksButton;
    manager.dailyRewardsDialog = &daily;

    // No reference to the toasts is stored here, so they have to be found through the canvas. The
    // achievement toast goes through AddShine straight after it is built, because the shine needs
    // its image.
    BuildToast<ToastTaskDone>(garage_names::kToastTaskDone, "UI Task Completed", canvas, c);
    AddShine(
        BuildToast<ToastAchievementDone>(garage_names::kToastAchievementDone, "UI Achievement Completed", canvas, c),
        c);
}

}  // namespace content
