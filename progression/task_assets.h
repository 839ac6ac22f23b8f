#pragma once
// Reading the tasks file (assets/tasks.json): each car's ordered tasks and the achievements.
//
//   {"collections": [{"CarTypeName": "Tractor", "Tasks": [TASK, ...]}, ...],
//    "achievements": [{"Description": "Achievements", "Tasks": [TASK, ...]}]}
//   TASK: {"type": "AchieveDistanceTask", "Hash": 101, "Description": "Task Distance",
//          "TaskGrade": "Bronze", "Image": "task_distance", "Limit": 500,
//          "Rewards": [{"currency": "Soft", "value": 300}], <the kind's parameter>}
//
// The kinds with a parameter name it as "GameOverState", "InteractableType", "StuntType",
// "Component" or "Equipment". A task that is wrong on its own (a hash another entry already
// took, a Limit below 1, a reward the economy does not pay, more rewards than a row shows, an
// unknown kind or member) is left out with one log line naming it; the rest still load. A file
// that is not JSON or not shaped as above is refused whole.

#include <memory>
#include <string_view>

#include "platform/engine/assets.h"
#include "progression/task_manager.h"

// The most rewards one task row shows.
inline constexpr int kTaskRewardSlots = 3;

// Null (logged) when the text is not a tasks file.
std::unique_ptr<TasksAsset> LoadTasksTable(std::string_view jsonText);
// Reads "tasks.json" from the asset folder into the database; false (logged) when missing or refused.
bool LoadTasksAssets(engine::AssetDatabase& assets);
