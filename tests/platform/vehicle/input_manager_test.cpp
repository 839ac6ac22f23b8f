// The pedals' claims: each source holds its own, and one physics step combines them into the pedal
// the car gets.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/vehicle/vehicle_input_manager.h"

namespace {

using vehicle_pkg::PedalClaim;
using vehicle_pkg::PedalClaimKind;
using vehicle_pkg::VehicleInputManager;

constexpr PedalClaimKind kFoot = PedalClaimKind::Foot;
constexpr PedalClaimKind kAssist = PedalClaimKind::Assist;
constexpr float kStep = 0.02f;  // one frame, one physics step

struct Inputs {
    engine::Engine engine;
    VehicleInputManager& manager = engine::GameObject::Create("Inputs").AddComponent<VehicleInputManager>();

    float Step() {
        engine.Step(kStep);
        return manager.vertical();
    }
};

struct ClaimRow {
    PedalClaimKind kind;
    float throttle, brake;
};
struct PedalCase {
    std::string name;
    std::vector<ClaimRow> claims;
    float pedal;
};

class PedalRule : public testing::TestWithParam<PedalCase> {};

TEST_P(PedalRule, TheLiveClaimsGiveOnePedal) {
    Inputs in;
    std::vector<PedalClaim> held;
    for (const ClaimRow& row : GetParam().claims) {
        held.push_back(in.manager.Claim(row.kind));
        held.back().SetThrottle(row.throttle);
        held.back().SetBrake(row.brake);
    }
    EXPECT_FLOAT_EQ(in.Step(), GetParam().pedal);
    held.clear();  // every source lets go
    EXPECT_FLOAT_EQ(in.Step(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, PedalRule,
    testing::Values(
        PedalCase{"NoClaim", {}, 0.0f}, PedalCase{"AnIdleFoot", {{kFoot, 0.0f, 0.0f}}, 0.0f},
        PedalCase{"Throttle", {{kFoot, 1.0f, 0.0f}}, 1.0f}, PedalCase{"Brake", {{kFoot, 0.0f, 1.0f}}, -1.0f},
        PedalCase{"BothKeysBrake", {{kFoot, 1.0f, 1.0f}}, -1.0f},
        PedalCase{"BrakeBeatsAnotherSourcesThrottle", {{kFoot, 1.0f, 0.0f}, {kFoot, 0.0f, 0.5f}}, -0.5f},
        PedalCase{"TheDeepestThrottle", {{kFoot, 0.2f, 0.0f}, {kFoot, 1.0f, 0.0f}}, 1.0f},
        PedalCase{"OutOfRangeIsClamped", {{kFoot, 7.0f, -3.0f}}, 1.0f},
        PedalCase{"TheLaunchAlone", {{kAssist, 1.0f, 0.0f}}, 1.0f},
        PedalCase{"TheLaunchBesideAnIdleFoot", {{kAssist, 1.0f, 0.0f}, {kFoot, 0.0f, 0.0f}}, 1.0f},
        PedalCase{"AFootOnTheGasTakesOverFromTheLaunch", {{kAssist, 1.0f, 0.0f}, {kFoot, 0.2f, 0.0f}}, 0.2f},
        PedalCase{"AFootOnTheBrakeTakesOverFromTheLaunch", {{kAssist, 1.0f, 0.0f}, {kFoot, 0.0f, 0.3f}}, -0.3f}),
    [](const testing::TestParamInfo<PedalCase>& info) { return info.param.name; });

// The autopilot works the pedals as one signed value, alone on the car.
struct AutopilotCase {
    float set, pedal;
};
class AutopilotPedal : public testing::TestWithParam<AutopilotCase> {};

TEST_P(AutopilotPedal, ItsSignedPedalIsWhatTheCarGets) {
    Inputs in;
    PedalClaim autopilot = in.manager.Claim(kFoot);
    autopilot.SetVertical(GetParam().set);
    EXPECT_FLOAT_EQ(in.Step(), GetParam().pedal);
}

INSTANTIATE_TEST_SUITE_P(Claims, AutopilotPedal,
                         testing::Values(AutopilotCase{1.0f, 1.0f}, AutopilotCase{0.2f, 0.2f},
                                         AutopilotCase{0.0f, 0.0f}, AutopilotCase{-0.4f, -0.4f},
                                         AutopilotCase{-7.0f, -1.0f}, AutopilotCase{std::nanf(""), 0.0f}));

TEST(PedalClaims, TheHandOverIsForGoodAndTheNextLaunchCountsAgain) {
    Inputs in;
    PedalClaim launch = in.manager.Claim(kAssist);
    launch.ThrottleDown();
    PedalClaim foot = in.manager.Claim(kFoot);
    EXPECT_FLOAT_EQ(in.Step(), 1.0f);  // the idle foot leaves the launch alone
    foot.BrakeDown();
    EXPECT_FLOAT_EQ(in.Step(), -1.0f);
    foot.Release();
    EXPECT_FLOAT_EQ(in.Step(), 0.0f);  // the launch does not come back
    launch.ThrottleDown();
    EXPECT_FLOAT_EQ(in.Step(), 0.0f);

    PedalClaim nextLaunch = in.manager.Claim(kAssist);
    nextLaunch.ThrottleDown();
    EXPECT_FLOAT_EQ(in.Step(), 1.0f);
}

// A source that holds its claim the way the game's controls do: as a member.
struct Thumb : engine::Component {
    PedalClaim claim;
};

TEST(PedalClaims, ADestroyedSourceLetsGoAndAClaimMayOutliveItsManager) {
    Inputs in;
    engine::GameObject& object = engine::GameObject::Create("Thumb");
    Thumb& thumb = object.AddComponent<Thumb>();
    thumb.claim = in.manager.Claim(kFoot);
    thumb.claim.ThrottleDown();
    PedalClaim brake = in.manager.Claim(kFoot);
    EXPECT_FLOAT_EQ(in.Step(), 1.0f);
    in.engine.DestroyImmediate(&object);
    EXPECT_FLOAT_EQ(in.Step(), 0.0f);

    // A moved claim is still one claim: the empty one left behind lets go of nothing.
    brake.BrakeDown();
    PedalClaim moved = std::move(brake);
    brake = PedalClaim();
    EXPECT_FALSE(brake.active());
    EXPECT_FLOAT_EQ(in.Step(), -1.0f);

    in.engine.DestroyImmediate(&in.manager.gameObject());
    EXPECT_FALSE(moved.active());
    moved.ThrottleDown();  // the manager is gone: nothing to press, nothing to crash
    moved.Release();
}

}  // namespace
