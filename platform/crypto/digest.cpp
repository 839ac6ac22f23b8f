/*
 * Computes the SHA-256 of a byte sequence in a single OpenSSL call, with no state kept between
 * calls.
 */
#include "platform/crypto/digest.h"

#include <openssl/evp.h>

namespace Security {

Sha256Digest Sha256(std::string_view data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace Security
