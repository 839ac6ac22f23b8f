/*
 * Runs sign-in to the games service. The delayed routine begun in Start and the two login methods
 * all end in SignIn, whose callback passes the status to OnSignIn, which raises
 * AuthenticateSignInStatusEvent. No signed-in flag is kept here; isAuthenticated asks the service
 * each time.
 */
#include "services/cloud/play_cloud_data_manager.h"

#include <string>

#include "platform/engine/log.h"
#include "platform/services/games_service.h"

void PlayCloudDataManager::Awake() {
    SingletonPattern::Awake();
    // The base call comes first because the comparison relies on the instance it settles; a second
    // manager is not registered.
    if (Instance() == this) Register(this);
}

void PlayCloudDataManager::Start() { StartCoroutine(StartRoutine()); }

void PlayCloudDataManager::OnDestroy() {
    Unregister(this);
    SingletonPattern::OnDestroy();
}

engine::Routine PlayCloudDataManager::StartRoutine() {
    co_await engine::WaitForSeconds{kStartDelay};
    if (!Service) {
        engine::Debug::Log("cloud: no games service; signing in is not possible");
        co_return;
    }
    Service->Activate();
    if (IsCloudServicesEnabled()) LoginSilent();
}

void PlayCloudDataManager::LoginSilent() { SignIn(true); }
void PlayCloudDataManager::LoginWithButton() { SignIn(false); }

void PlayCloudDataManager::SignIn(bool silent) {
    if (!Service) {
        engine::Debug::LogWarning("cloud: no games service to sign in to");
        return;
    }
    // The callback holds a reference instead of `this` and drops the answer if no manager is left
    // behind it.
    const engine::Ref<PlayCloudDataManager> self(this);
    Service->SignIn(silent ? services::SignInMode::Silent : services::SignInMode::Interactive,
                    [self](services::SignInStatus status) {
                        if (PlayCloudDataManager* manager = self.Get()) manager->OnSignIn(status);
                    });
}

void PlayCloudDataManager::OnSignIn(services::SignInStatus status) {
    engine::Debug::Log(std::string("cloud: sign-in ") + services::SignInStatusName(status));
    // Signing out comes before the event, so listeners run after the session was told to end.
    if (status == services::SignInStatus::Cancelled) SignOut();
    AuthenticateSignInStatusEvent.Invoke(status);
}

void PlayCloudDataManager::SignOut() {
    if (Service) Service->SignOut();
}

bool PlayCloudDataManager::isAuthenticated() const { return Service && Service->IsSignedIn(); }
