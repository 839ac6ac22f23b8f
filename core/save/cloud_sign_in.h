#pragma once
// What the settings need of the cloud service's sign-in: whether the player is signed in,
// the sign-in with its prompt, the sign-out, and the answers. The cloud data manager implements
// it on the games service and registers itself as the current one while it exists. Whether to
// sign in silently at start is the per-device setting "settingGoogleCloud" (on by default).

#include "platform/engine/event.h"
#include "platform/services/games_service.h"

class ICloudSignIn {
public:
    virtual ~ICloudSignIn() = default;

    virtual bool isAuthenticated() const = 0;
    virtual void LoginWithButton() = 0;
    virtual void SignOut() = 0;
    // Every sign-in answer, on the main thread.
    engine::Event<services::SignInStatus> AuthenticateSignInStatusEvent;

    static bool IsCloudServicesEnabled();
    static void SetCloudServicesEnabled(bool enabled);

    // The registered sign-in of the current engine; null when there is none.
    static ICloudSignIn* Current();

protected:
    static void Register(ICloudSignIn* signIn);
    // Clears the registration when `signIn` is the registered one.
    static void Unregister(const ICloudSignIn* signIn);
};
