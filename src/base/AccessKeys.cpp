#include "base/AccessKeys.h"

#include <cstring>
#include <mutex>
#include <sodium.h>

#include "base/Helpers.h"
#include "base/UserError.h"

namespace tavernix {
namespace {

void ensureSodium() {
    static std::once_flag once;
    static int rc = 0;
    std::call_once(once, [] { rc = sodium_init(); });
    if (rc < 0) throw UserError("Não foi possível iniciar a biblioteca de segurança das chaves de acesso.");
}

std::string upper(const std::string& key) {
    return ToUpperPt(key);
}

} // namespace

std::string HashAccessKey(const std::string& key) {
    ensureSodium();
    const std::string k = upper(key);
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, k.data(), k.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw UserError("Não foi possível guardar a chave de acesso (memória insuficiente).");
    return out;
}

bool IsHashedAccessKey(const std::string& stored) {
    return stored.rfind("$argon2", 0) == 0;
}

AccessKeyCheck CheckAccessKey(const std::string& stored, const std::string& typed) {
    const std::string k = upper(typed);
    AccessKeyCheck r;
    if (IsHashedAccessKey(stored)) {
        ensureSodium();
        r.ok = crypto_pwhash_str_verify(stored.c_str(), k.data(), k.size()) == 0;
        r.needsRehash = r.ok && crypto_pwhash_str_needs_rehash(stored.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                               crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0;
        return r;
    }
    // A readable key of an older row: compared without revealing where it differs.
    const std::string s = upper(stored);
    r.ok = s.size() == k.size() && (k.empty() || sodium_memcmp(s.data(), k.data(), k.size()) == 0);
    r.needsRehash = r.ok;
    return r;
}

} // namespace tavernix
