#pragma once
// Authenticity of downloaded files: Ed25519 detached signatures made with the publisher's
// release key, and SHA-256 digests for files whose digest is known in advance.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavernix::utilities {

using PublicKey = std::array<unsigned char, 32>;

// The publisher's release key built into the program; every update file and the remote
// support client published beside them are signed with its private half.
const PublicKey& ReleasePublicKey();

// The signature file holds the 64-byte signature, raw or in base64 (blanks ignored).
// False when either file cannot be read or the signature does not match.
bool VerifyDetachedSignature(const std::filesystem::path& file, const std::filesystem::path& signatureFile,
                             const PublicKey& key);
// The same check on bytes already read, so what is used afterwards is exactly what was checked.
bool VerifySignature(std::string_view message, const std::filesystem::path& signatureFile, const PublicKey& key);
// Lower-case hex digest; empty when the file cannot be read.
std::string Sha256Hex(const std::filesystem::path& file);

} // namespace tavernix::utilities
