/*
 * Builds the AES settings from the build's constants on the first call and shares that one object.
 */
#include "core/save/save_cipher.h"

#include "core/save/save_settings_build.h"

const Security::AesSettings& SaveCipherSettings() {
    static const Security::AesSettings settings{kBuildSavePassword, kBuildSaveSaltKey, kBuildSaveVIKey,
                                                kBuildSaveKeyLength};
    return settings;
}
