#pragma once
// Downloads over HTTPS only (redirects too), into a temporary name that becomes the file's
// only when every byte arrived. Results are the update's codes: kDownloaded on success, 901
// when the observer cancelled, 0 to 6 and 404 for the failures of the message table.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace tavernix::utilities {

inline constexpr int kDownloaded = -999;
inline constexpr int kCancelled = 901;

struct DownloadOptions {
    // Plain http to 127.0.0.1 only, for the tests' local server; never set by the program.
    bool allowLoopbackHttpForTests = false;
    long connectTimeoutSeconds = 30;
    // A transfer slower than one byte a second for this long counts as broken.
    long stallSeconds = 60;
    // Refused past this many bytes, whether the server announced a length or not.
    std::uint64_t maxBytes = std::uint64_t(1) << 30;
};

// A download refused because it was larger than its cap.
inline constexpr int kTooLarge = 905;

// Called as bytes arrive (total 0 while unknown); returning false cancels the download.
using DownloadObserver = std::function<bool(const std::string& file, std::uint64_t done, std::uint64_t total)>;

// True when the address may be fetched under the options (https, or the tests' loopback).
bool AddressAllowed(const std::string& url, const DownloadOptions& options);

int DownloadFile(const std::string& url, const std::filesystem::path& destination, const DownloadOptions& options = {},
                 const DownloadObserver& observer = {});

// base + "/" + name, without doubling the slash.
std::string JoinUrl(const std::string& base, const std::string& name);

} // namespace tavernix::utilities
