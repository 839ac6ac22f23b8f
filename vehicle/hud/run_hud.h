#pragma once
// The run's heads-up display: the distance read-out, the metres left to the active distance
// target, the stunt text, the fuel and nitro bars with the out-of-fuel warning, and the burst
// when the run beats the track's best. Each piece is its own component under the display's
// canvas; all of them read the run manager and the car and none of them changes the run.
// The two distance texts refresh four times a second on the game clock, so a slowed or stopped
// clock slows or stops them too.

#include <memory>
#include <string>
#include <vector>

#include "core/events/gameplay_records.h"
#include "platform/engine/animation_curve.h"
#include "platform/engine/component.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"
#include "platform/localization/localization.h"
#include "vehicle/active_vehicle_properties.h"

namespace ui {
class Text;
class Image;
}  // namespace ui
namespace anim {
class Animator;
}
namespace render {
class ParticleSystem;
}
namespace vehicle_pkg {
class VehicleController;
}
class GameManager;

// Seconds of game time between two refreshes of the distance texts.
inline constexpr float kHudRefreshSeconds = 0.25f;

// "<sprite name="NAME">": an inline sprite in a rich text.
std::string SpriteTag(std::string_view spriteName);

// The distance covered, as `meterLetter` formatted with the run's whole metres.
class Distance : public engine::Component {
public:
    engine::Ref<ui::Text> text;  // the text on the same object when not wired
    localization::LocalizedString meterLetter;
    std::string meter;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    engine::Routine Refresh();
    void OnLanguageChanged();
    localization::LanguageChangeLink languageLink_;
};

// One distance target of the active car: reach `Limit` metres while it is in progress.
struct DistanceTarget {
    int Limit = 0;
    bool InProgress = true;
};

// The metres left to the first distance target still in progress; hides itself when there is
// none (or no target list at all).
class DistanceToTarget : public engine::Component {
public:
    std::string targetDistanceFlag = SpriteTag("ui_track");
    // The active car's distance targets; null when the game keeps none.
    std::shared_ptr<std::vector<DistanceTarget>> _quests;

    void Start() override;
    void UpdateQuest();
    const DistanceTarget* quest() const { return questIndex_ >= 0 ? &(*_quests)[size_t(questIndex_)] : nullptr; }

private:
    engine::Routine Refresh();
    engine::Ref<localization::LocalizedText> text_;
    int questIndex_ = -1;
};

// The stunt in progress, as words: jump and flip joined by " + ", then wheelie and stoppie.
class StuntDisplay : public engine::Component {
public:
    static int hashOut();
    static int hashIn();
    static int hashUpdate();

    engine::Ref<anim::Animator> animator;
    engine::Ref<ui::Text> textMesh;
    localization::LocalizedString meterLetter;
    std::string jump, flip, wheelie, stoppie;
    std::string prevStunt;
    engine::Ref<engine::GameObject> currentCar;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void Show();
    void Hide();
    void UpdateText();
    bool shown() const { return shown_; }

    void OnJump(const DistanceDependsStunts& stunt, const localization::LocalizedString& name);
    void OnWheelie(const DistanceDependsStunts& stunt, const localization::LocalizedString& name);
    void OnStoppie(const DistanceDependsStunts& stunt, const localization::LocalizedString& name);
    void OnFlipDetect(const Flip& flip, const localization::LocalizedString& name);
    void OnFlipDone(const Flip& flip, const localization::LocalizedString& name);
    void OnGameOver(GameOverCasesEnum cause);
    void OnCarSpawned(std::shared_ptr<ActiveVehicleProperties> car);

private:
    // What a shown piece was made from, so a language change can write it again.
    struct Source {
        DistanceDependsStunts stunt;
        int flips = 0;
        localization::LocalizedString name;
    };
    std::string DistancePiece(const DistanceDependsStunts& stunt, const localization::LocalizedString& name,
                              int shownAbove) const;
    std::string FlipPiece(int count, const localization::LocalizedString& name) const;
    void OnLanguageChanged();

    std::string stunt_;  // reused every frame
    Source jumpSource_, flipSource_, wheelieSource_, stoppieSource_;
    localization::LanguageChangeLink languageLink_;
    bool shown_ = false;
    engine::Ref<GameManager> subscribed_;
};

// The car's fuel and nitro as fractions for the bars.
class VehicleFuelNitro : public engine::Component {
public:
    engine::Ref<vehicle_pkg::VehicleController> vehicleController;  // same object when not wired
    float nitroAmount = 0.0f;

    // The tank's fraction of a full tank; 0 without a fuel module.
    float GetFuelAmount() const;
    // The nitro reserve over its maximum, 0..1; 0 for a reserve of no size.
    float GetNitroAmount() const;
    // Counts `nitroAmount` down from 1 to 0 over `duration` seconds of game time.
    void StartNitroCountdown(float duration);

    void Awake() override;

private:
    engine::Routine Countdown(float duration);
    engine::Coroutine nitro_;
    bool running_ = false;
};

// The fuel and nitro bars: each bar's horizontal scale follows `realToUICurve` of its fraction.
class UIFuelNitro : public engine::Component {
public:
    engine::Ref<VehicleFuelNitro> vehicleFuelNitro;
    engine::Ref<ui::Image> fuelProgressBar;
    engine::Ref<ui::Image> nitroProgressBar;
    engine::Ref<ui::Image> fuelProgressIcon;
    engine::AnimationCurve realToUICurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    // The warning: shown (its animator playing) while the fuel is below the threshold.
    engine::Ref<engine::GameObject> outOfFuel;
    float outOfFuelThreshold = 0.15f;
    engine::Ref<ui::Image> outOfFuelRenderer;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    bool warning() const { return warning_; }
    void OnCarSpawned(std::shared_ptr<ActiveVehicleProperties> car);
    void OnGameOver(GameOverCasesEnum cause);

private:
    void SetWarning(bool on);
    engine::Ref<GameManager> subscribedManager_;
    engine::EventToken gameOverToken_;
    engine::EventToken spawnToken_;
    engine::Ref<engine::Component> subscribedSpawner_;
    bool warning_ = false;
};

// The burst over the car when the run beats the track's best distance.
class NewHighscoreEffects : public engine::Component {
public:
    engine::Ref<render::ParticleSystem> effect;
    engine::Ref<engine::Transform> camera;  // the main camera's, taken at start when not wired
    int bursts = 0;                         // how many times it went off this run

    void Start() override;
    void OnDisable() override;
    void NewHighscore();

private:
    engine::Ref<GameManager> subscribed_;
};
