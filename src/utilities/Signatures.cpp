#include "utilities/Signatures.h"

#include <sodium.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace tavernix::utilities {
namespace {

bool readAll(const std::filesystem::path& file, std::vector<unsigned char>& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

const PublicKey& ReleasePublicKey() {
    static const PublicKey key = {
        0x9c, 0x1b, 0x7f, 0x9f, 0xd3, 0xf5, 0x8e, 0x7d, 0x7e, 0x28, 0xf5, 0x04, 0x11, 0xf3, 0x44, 0x44,
        0xfb, 0x74, 0xd4, 0x65, 0x52, 0x00, 0x14, 0x37, 0xed, 0x75, 0xf5, 0x07, 0x4b, 0xe3, 0x7b, 0x33,
    };
    return key;
}

bool VerifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signatureFile,
                             const PublicKey& key) {
    std::vector<unsigned char> message;
    if (!readAll(file, message)) return false;
    return VerifySignature(std::string_view(reinterpret_cast<const char*>(message.data()), message.size()),
                           signatureFile, key);
}

bool VerifySignature(std::string_view message, const std::filesystem::path& signatureFile, const PublicKey& key) {
    if (sodium_init() < 0) return false;
    std::vector<unsigned char> sigText;
    if (!readAll(signatureFile, sigText)) return false;
    unsigned char sig[crypto_sign_BYTES];
    if (sigText.size() == crypto_sign_BYTES) {
        std::copy(sigText.begin(), sigText.end(), sig);
    } else {
        std::string text;
        for (unsigned char c : sigText)
            if (!std::isspace(c)) text.push_back(char(c));
        size_t len = 0;
        if (sodium_base642bin(sig, sizeof sig, text.c_str(), text.size(), nullptr, &len, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0 ||
            len != crypto_sign_BYTES)
            return false;
    }
    return crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                       key.data()) == 0;
}

std::string Sha256Hex(const std::filesystem::path& file) {
    if (sodium_init() < 0) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    crypto_hash_sha256_state st;
    crypto_hash_sha256_init(&st);
    std::vector<char> buf(1 << 16);
    while (in) {
        in.read(buf.data(), std::streamsize(buf.size()));
        if (in.gcount() > 0)
            crypto_hash_sha256_update(&st, reinterpret_cast<unsigned char*>(buf.data()), std::size_t(in.gcount()));
    }
    if (in.bad()) return {};
    unsigned char out[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&st, out);
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

} // namespace tavernix::utilities
