#pragma once
// The cipher settings of the save file and of the cloud copy. The password, salt and vector are
// settings of the build (assets/save_settings.json), compiled in when the project is configured.
// Every saved game depends on them, so they never change.

#include "platform/crypto/aes_encryption.h"

const Security::AesSettings& SaveCipherSettings();
