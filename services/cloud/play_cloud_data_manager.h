#pragma once
// The cloud service's sign-in, on the games service. One second after the game starts it
// activates the service and, while the player keeps the cloud setting on, signs in without a
// prompt. The settings dialog signs in with the prompt and signs out through it. A sign-in the
// player cancelled signs the service out, so no half-finished session stays behind.
//
// The saved-game half (permission, load and save of the cloud copy) is built on top of this.

#include "core/patterns/singleton_pattern.h"
#include "core/save/cloud_sign_in.h"
#include "platform/engine/routine.h"

namespace services {
class GamesServiceClient;
}

class PlayCloudDataManager : public DesignPatterns::SingletonPattern<PlayCloudDataManager>, public ICloudSignIn {
public:
    static constexpr float kStartDelay = 1.0f;  // s of game time after start

    // The games service the program connects; without it nobody can sign in.
    services::GamesServiceClient* Service = nullptr;

    void LoginSilent();
    void LoginWithButton() override;
    void SignOut() override;
    bool isAuthenticated() const override;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine StartRoutine();
    void SignIn(bool silent);
    void OnSignIn(services::SignInStatus status);
};
