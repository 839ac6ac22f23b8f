#pragma once
// A cipher for stored text: the key is the first 16 bytes of PBKDF2-HMAC-SHA1 (1000 rounds) over
// the password and salt, the cipher AES-128-CBC with a fixed initialisation vector, the plain
// text padded with zero bytes to whole blocks, and the cipher text written as standard Base64 on
// one line. Decrypting removes no padding; the trailing NUL characters are stripped from the
// decoded text instead. The caller owns the settings; files written with them depend on them.
// The key of the settings used last is kept, so a game that keeps to one set derives it once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Security {

struct AesSettings {
    std::string Password;  // 16 ASCII characters
    std::string SaltKey;   // 24 ASCII characters, used as bytes
    std::string VIKey;     // 16 ASCII characters, used as bytes
    int KeyLength = 128;   // bits

    // Empty when usable, else why not.
    std::string Problem() const;
};

class AESEncryption {
public:
    using Bytes = std::vector<uint8_t>;

    // Base64 of the cipher text of the UTF-8 text; an empty text stays empty. Empty as well, with
    // a log line, if the cipher cannot run (unusable settings).
    static std::string EncryptString(std::string_view plainText, const AesSettings& settings);
    // The text back, trailing NULs stripped; an empty text stays empty. nullopt with `error` set
    // when the text is not Base64 or not whole cipher blocks.
    static std::optional<std::string> DecryptString(std::string_view encryptedText, const AesSettings& settings,
                                                    std::string* error = nullptr);

    // Cipher text with zero padding to the next whole block (none when already whole).
    static std::optional<Bytes> EncryptByteArray(std::span<const uint8_t> data, const AesSettings& settings);
    // Decrypts whole blocks without removing padding; `decryptedByteCount` is the number of
    // bytes produced.
    static std::optional<Bytes> DecryptByteArray(std::span<const uint8_t> data, size_t& decryptedByteCount,
                                                 const AesSettings& settings, std::string* error = nullptr);

    // Standard Base64 with "=" padding and no line breaks. Decoding is strict: nullopt for
    // characters outside the alphabet, misplaced padding or a length that is not a multiple of 4.
    static std::string ToBase64(std::span<const uint8_t> data);
    static std::optional<Bytes> FromBase64(std::string_view text);

    // The derived key, for tools that check a file by hand.
    static std::optional<Bytes> DeriveKey(const AesSettings& settings);
};

}  // namespace Security
