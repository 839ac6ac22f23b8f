#pragma once
// The interface's animations, one shared set as an editor would have made them: screens slide
// and fade in and out, dialogs pop in and fade out, and each end announces itself.
//
//   screens: "show" slides in from the side while fading in (0.3 s) and ends with
//            "OnShowAnimationEnd"; "hide" slides and fades out (0.3 s), ends with
//            "OnHideAnimationFinished" and then moves the screen out of the way of the pointer.
//   dialogs: "show" pops from 0.9 to full size while fading in (0.2 s of real time, so a paused
//            game still animates them); "hide" shrinks back and fades out, then ends with
//            "OnHideAnimationFinished" (and "DialogAnimOutFinish" for dialogs that wait on it).
//   the game-over panel: "show_game_over_header" pops the title in with the tap hint and
//            without the body; "show_game_over" fades the body in and takes the hint away;
//            "hide_game_over" puts both away (the panel's own visibility stays with the code).
//   task rows: "Show" fades the row in; "Hide" fades it out sliding aside (0.3 s of real time)
//            and ends with "OnHideAnimationEnd".
//   counters: "income" swells the number, "spend" shrinks it for a moment, "shake" shakes it.

#include <memory>
#include <string>

namespace anim {
class Animator;
struct AnimatorController;
}  // namespace anim
namespace engine {
class GameObject;
}

namespace content {

inline constexpr float kScreenAnimationSeconds = 0.3f;
inline constexpr float kDialogAnimationSeconds = 0.2f;
inline constexpr float kTaskRowAnimationSeconds = 0.3f;

std::shared_ptr<const anim::AnimatorController> ScreenAnimations();
std::shared_ptr<const anim::AnimatorController> DialogAnimations();
// `panel` is the path from the animated object to the panel, whose children "Title", "Body"
// (with a canvas group) and "TapHint" the clips drive.
std::shared_ptr<const anim::AnimatorController> GameOverAnimations(const std::string& panel);
std::shared_ptr<const anim::AnimatorController> CounterAnimations();
std::shared_ptr<const anim::AnimatorController> TaskRowAnimations();

// Puts the animator with its clips (and the canvas group the fade drives) on the object.
anim::Animator& AddScreenAnimator(engine::GameObject& screen);
anim::Animator& AddDialogAnimator(engine::GameObject& dialog);
anim::Animator& AddTaskRowAnimator(engine::GameObject& row);
// The counter's number must sit at its holder's origin: the shake moves it from there.
anim::Animator& AddCounterAnimator(engine::GameObject& counter);

}  // namespace content
