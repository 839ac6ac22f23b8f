#pragma once
// The garage's tasks and achievements: the two buttons at the left edge with their badges, the
// dialog with its two tabs, the toasts for a task or an achievement done, and the daily gift's
// dialog.

#include <string>

namespace engine {
class Engine;
class GameObject;
}  // namespace engine
class Style;
class UIDialogsManager;
class UIGarageManager;

namespace content {

namespace garage_names {
inline constexpr const char* kTasksButton = "TasksButton";
inline constexpr const char* kAchievementsButton = "AchievementsButton";
inline constexpr const char* kTasksDialog = "TasksAchievementsDialog";
inline constexpr const char* kTasksTab = "TasksTab";
inline constexpr const char* kAchievementsTab = "AchievementsTab";
inline constexpr const char* kTasksDialogClose = "TasksDialogClose";
inline constexpr const char* kTaskRow = "TaskRow";  // "TaskRow0" ... in the tasks tab
// The collect button of the tasks tab's row `index` ("TaskRow0Button" ...).
std::string TaskRowButtonName(int index);
inline constexpr const char* kAchievementRowTemplate = "UI/AchievementRow";
inline constexpr const char* kToastTaskDone = "ToastTaskDone";
inline constexpr const char* kToastAchievementDone = "ToastAchievementDone";
inline constexpr const char* kDailyRewardsDialog = "DailyRewardsDialog";
inline constexpr const char* kDailyCollect = "DailyCollectButton";
}  // namespace garage_names

void BuildTasksInterface(engine::GameObject& canvas, const Style& style, UIDialogsManager& dialogs,
                         UIGarageManager& manager);
void RegisterTasksTemplates(engine::Engine& engine);

}  // namespace content
