#pragma once
// Access keys of the users. A key is compared in upper case, so it is case-insensitive, and
// stored only as an Argon2id hash of its upper-case form (libsodium's crypto_pwhash_str
// string, which carries its own salt and limits). Rows of older databases may still hold a
// readable key of up to 20 characters: it is accepted by comparing upper-case forms and
// reported as needing a rehash, so that the caller rewrites it at that sign-in.

#include <string>

namespace tavernix {

// The stored form of a key (the key is upper-cased first). Throws UserError when the
// hashing library cannot work (out of memory).
std::string HashAccessKey(const std::string& key);

// True when the stored text is a hash made by HashAccessKey (not a readable key).
bool IsHashedAccessKey(const std::string& stored);

struct AccessKeyCheck {
    bool ok = false;
    bool needsRehash = false; // ok, and the stored form is readable or made with weaker limits
};

AccessKeyCheck CheckAccessKey(const std::string& stored, const std::string& typed);

} // namespace tavernix
