/*
 * Holds the current engine's registered sign-in and reads and writes the cloud setting. The
 * registration is a plain pointer that owns nothing, so an implementer must unregister before it
 * goes away. Without an engine, registering does nothing and Current gives null.
 */
#include "core/save/cloud_sign_in.h"

#include "core/settings/prefs_tags.h"
#include "core/settings/settings_manager.h"
#include "platform/engine/engine.h"

namespace {

struct Registered {
    ICloudSignIn* signIn = nullptr;
};

Registered* Slot() {
    engine::Engine* engine = engine::Engine::Current();
    return engine ? &engine->StaticState<Registered>() : nullptr;
}

}  // namespace

bool ICloudSignIn::IsCloudServicesEnabled() {
    return MainScene::SettingsManager::ReadBool(PrefsTags::SettingGoogleCloud, true);
}

void ICloudSignIn::SetCloudServicesEnabled(bool enabled) {
    MainScene::SettingsManager::WriteBool(PrefsTags::SettingGoogleCloud, enabled);
}

ICloudSignIn* ICloudSignIn::Current() {
    const Registered* slot = Slot();
    return slot ? slot->signIn : nullptr;
}

void ICloudSignIn::Register(ICloudSignIn* signIn) {
    if (Registered* slot = Slot()) slot->signIn = signIn;
}

void ICloudSignIn::Unregister(const ICloudSignIn* signIn) {
    Registered* slot = Slot();
    // If A registers and then B, A's late call finds B here and leaves it in place.
    if (slot && slot->signIn == signIn) slot->signIn = nullptr;
}
