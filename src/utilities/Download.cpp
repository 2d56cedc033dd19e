#include "utilities/Download.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>

#include "base/SafeOutput.h"
#include "base/UserError.h"

namespace tavernix::utilities {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
    for (auto& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Transfer {
    SafeOutputFile* out = nullptr;
    bool writeFailed = false;
    const DownloadObserver* observer = nullptr;
    std::string name;
    bool cancelled = false;
    std::uint64_t received = 0;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
};

size_t onData(char* data, size_t size, size_t n, void* p) {
    auto* t = static_cast<Transfer*>(p);
    const size_t bytes = size * n;
    // A server that sends no length (or a false one) is stopped here, at the cap.
    t->received += bytes;
    if (t->received > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    try {
        t->out->write(std::string_view(data, bytes));
    } catch (const UserError&) {
        t->writeFailed = true;
        return 0;
    }
    return bytes;
}

int onProgress(void* p, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(p);
    if (t->observer && *t->observer && !(*t->observer)(t->name, std::uint64_t(done), std::uint64_t(total))) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool AddressAllowed(const std::string& url, const DownloadOptions& options) {
    const std::string u = lower(url);
    if (u.rfind("https://", 0) == 0 && u.size() > 8) return true;
    return options.allowLoopbackHttpForTests &&
           (u.rfind("http://127.0.0.1:", 0) == 0 || u.rfind("http://127.0.0.1/", 0) == 0);
}

std::string JoinUrl(const std::string& base, const std::string& name) {
    if (!base.empty() && base.back() == '/') return base + name;
    return base + "/" + name;
}

int DownloadFile(const std::string& url, const fs::path& destination, const DownloadOptions& options,
                 const DownloadObserver& observer) {
    if (!AddressAllowed(url, options)) return 6;
    initOnce();
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    // Received into a temporary file of our own beside the destination (never through a
    // link planted there) and put in place only when whole.
    std::unique_ptr<SafeOutputFile> out;
    try {
        out = std::make_unique<SafeOutputFile>(destination);
    } catch (const UserError&) {
        return 3;
    }
    Transfer t;
    t.observer = &observer;
    t.name = destination.filename().string();
    t.out = out.get();
    t.maxBytes = options.maxBytes;

    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    CURL* c = curl.get();
    const char* protocols = options.allowLoopbackHttpForTests ? "http,https" : "https";
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Tavernix");
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

    int result = kDownloaded;
    if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
        result = kTooLarge;
    else if (t.cancelled || rc == CURLE_ABORTED_BY_CALLBACK)
        result = kCancelled;
    else if (t.writeFailed || rc == CURLE_WRITE_ERROR)
        result = 5;
    else if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY || rc == CURLE_COULDNT_CONNECT ||
             rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_SSL_CONNECT_ERROR ||
             rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE || rc == CURLE_TOO_MANY_REDIRECTS ||
             (rc == CURLE_OPERATION_TIMEDOUT && status == 0))
        result = 6;
    else if (rc != CURLE_OK)
        result = 4; // cut off, stalled or garbled on the way
    else if (status == 404)
        result = 404;
    else if (status >= 400)
        result = 1;
    else if (fs::file_size(out->tempPath(), ec) == 0)
        result = 2;

    if (result != kDownloaded) return result; // the temporary file goes with `out`
    try {
        out->commit();
    } catch (const UserError&) {
        return 5;
    }
    return kDownloaded;
}

} // namespace tavernix::utilities
