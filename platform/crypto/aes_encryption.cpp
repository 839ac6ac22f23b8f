/*
 * Turns text into Base64 cipher text and back. EncryptString pads the bytes with zeros, runs the
 * cipher and encodes the result; DecryptString takes the same steps in reverse. Both directions
 * meet in RunCipher, which asks CachedKey for the key, and CachedKey calls DeriveKey when the
 * settings differ from the last ones used. The remembered key is the one piece of shared state and
 * sits behind a mutex.
 */
#include "platform/crypto/aes_encryption.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>

#include "platform/engine/log.h"

namespace Security {
namespace {

// Part of the stored format: another count gives another key, and text written earlier would no
// longer decrypt.
constexpr int kIterations = 1000;
// The AES block size in bytes, which is also the length of a CBC initialisation vector.
constexpr size_t kBlock = 16;

// Lets a unique_ptr free the context on every return path of RunCipher.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Control characters, NUL and every byte of a multi-byte UTF-8 character fail. An empty text
// passes, so Problem() tests the password for emptiness separately.
bool IsAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// The key of the settings last used. A game keeps to one set of settings, so after the first save
// or load no cipher call pays for the derivation again; other settings simply derive afresh.
std::optional<AESEncryption::Bytes> CachedKey(const AesSettings& settings) {
    // Holds what the derivation depends on. The vector plays no part in it, so settings that
    // differ only in VIKey share an entry.
    struct Entry {
        std::string password, salt;
        int keyLength = 0;
        AESEncryption::Bytes key;
    };
    static std::mutex mutex;
    static std::optional<Entry> last;
    {
        // Held only to compare and copy, not during the slow derivation. Two threads that miss
        // together both derive; for equal settings they get the same key, and the later one's
        // entry stays.
        std::lock_guard lock(mutex);
        if (last && last->password == settings.Password && last->salt == settings.SaltKey &&
            last->keyLength == settings.KeyLength)
            return last->key;
    }
    auto key = AESEncryption::DeriveKey(settings);
    // A failed derivation leaves the earlier entry in place.
    if (!key) return std::nullopt;
    std::lock_guard lock(mutex);
    last = Entry{settings.Password, settings.SaltKey, settings.KeyLength, *key};
    return key;
}

// Runs AES-128-CBC over whole blocks, padding disabled.
std::optional<AESEncryption::Bytes> RunCipher(std::span<const uint8_t> input, const AesSettings& settings, bool encrypt,
                                              std::string* error) {
    auto fail = [&](std::string why) -> std::optional<AESEncryption::Bytes> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto key = CachedKey(settings);
    if (!key) return fail("unusable cipher settings: " + settings.Problem());
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return fail("no cipher context");
    const auto* iv = reinterpret_cast<const unsigned char*>(settings.VIKey.data());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key->data(), iv, encrypt ? 1 : 0) != 1)
        return fail("cipher set-up failed");
    // Callers pass whole blocks. With padding on, OpenSSL would add a block of its own when
    // encrypting and look for its own padding when decrypting.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // OpenSSL asks for up to one block of room beyond the input. For 16 bytes in, the buffer
    // starts at 32 and is cut to the 16 written.
    AESEncryption::Bytes out(input.size() + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), int(input.size())) != 1)
        return fail("cipher failed");
    int tail = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &tail) != 1) return fail("cipher failed at the end");
    out.resize(size_t(written + tail));
    return out;
}

// Maps a digit to its six-bit value: 'a' is 26, '0' is 52. '=' gives -1, so the caller must leave
// padding out.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string AesSettings::Problem() const {
    if (Password.empty() || !IsAscii(Password)) return "the password must be printable ASCII";
    if (SaltKey.size() < 8 || !IsAscii(SaltKey)) return "the salt must be at least 8 printable ASCII characters";
    if (VIKey.size() != kBlock || !IsAscii(VIKey)) return "the vector must be 16 printable ASCII characters";
    // RunCipher is fixed to AES-128, which reads exactly 16 key bytes.
    if (KeyLength != 128) return "the key length must be 128 bits";
    return {};
}

std::optional<AESEncryption::Bytes> AESEncryption::DeriveKey(const AesSettings& settings) {
    if (!settings.Problem().empty()) return std::nullopt;
    // The size of this buffer tells PBKDF2 how much to produce: 128 / 8 = 16 bytes.
    Bytes key(size_t(settings.KeyLength / 8));
    const auto* salt = reinterpret_cast<const unsigned char*>(settings.SaltKey.data());
    if (PKCS5_PBKDF2_HMAC(settings.Password.data(), int(settings.Password.size()), salt, int(settings.SaltKey.size()),
                          kIterations, EVP_sha1(), int(key.size()), key.data()) != 1)
        return std::nullopt;
    return key;
}

std::optional<AESEncryption::Bytes> AESEncryption::EncryptByteArray(std::span<const uint8_t> data,
                                                                    const AesSettings& settings) {
    // Answered before the settings are looked at, so empty data succeeds even with unusable ones.
    if (data.empty()) return Bytes{};
    Bytes padded(data.begin(), data.end());
    // Rounds up to whole blocks: 20 bytes become (20 + 15) / 16 * 16 = 32, the last 12 zero, while
    // 16 stay 16.
    padded.resize((data.size() + kBlock - 1) / kBlock * kBlock, 0);
    std::string error;
    auto out = RunCipher(padded, settings, true, &error);
    if (!out) engine::Debug::LogError("cipher: cannot encrypt: " + error);
    return out;
}

std::optional<AESEncryption::Bytes> AESEncryption::DecryptByteArray(std::span<const uint8_t> data,
                                                                    size_t& decryptedByteCount,
                                                                    const AesSettings& settings, std::string* error) {
    // Set first, so the count is 0 on every failure.
    decryptedByteCount = 0;
    if (data.empty()) return Bytes{};
    if (data.size() % kBlock != 0) {
        if (error) *error = std::to_string(data.size()) + " bytes are not whole cipher blocks";
        return std::nullopt;
    }
    auto out = RunCipher(data, settings, false, error);
    if (!out) return std::nullopt;
    decryptedByteCount = out->size();
    return out;
}

std::string AESEncryption::EncryptString(std::string_view plainText, const AesSettings& settings) {
    if (plainText.empty()) return {};
    const auto* bytes = reinterpret_cast<const uint8_t*>(plainText.data());
    const auto cipher = EncryptByteArray({bytes, plainText.size()}, settings);
    if (!cipher) return {};
    return ToBase64(*cipher);
}

std::optional<std::string> AESEncryption::DecryptString(std::string_view encryptedText, const AesSettings& settings,
                                                        std::string* error) {
    if (encryptedText.empty()) return std::string();
    const auto cipher = FromBase64(encryptedText);
    if (!cipher) {
        if (error) *error = "the text is not Base64";
        return std::nullopt;
    }
    size_t count = 0;
    const auto plain = DecryptByteArray(*cipher, count, settings, error);
    if (!plain) return std::nullopt;
    // The padding length is not stored, so a 5-byte text comes back as 16 bytes and the loop below
    // drops the 11 zeros.
    std::string text(reinterpret_cast<const char*>(plain->data()), count);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::string AESEncryption::ToBase64(std::span<const uint8_t> data) {
    if (data.empty()) return {};
    // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock
    // appends. Five bytes need 4 * 2 + 1 = 9, and the resize below keeps 8.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), int(data.size()));
    out.resize(size_t(n));
    return out;
}

std::optional<AESEncryption::Bytes> AESEncryption::FromBase64(std::string_view text) {
    if (text.empty()) return Bytes{};
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    // EVP_DecodeBlock tolerates white space at the ends, so strictness comes from this loop. It
    // also catches an '=' anywhere but in the final padding.
    for (size_t i = 0; i < text.size() - padding; ++i) {
        if (Base64Value(text[i]) < 0) return std::nullopt;
    }
    Bytes out(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0 || size_t(n) != out.size()) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "QUI=" decodes to 3 bytes, of which 2 are
    // data.
    out.resize(out.size() - padding);
    return out;
}

}  // namespace Security
