#pragma once
// A small HTTP server on 127.0.0.1 (a port the system picks) for the download tests: it
// serves the files it is given, answers 404 for the others, and can cut a file off half-way
// as a broken connection does. It stops when destroyed; every wait is bounded.
// Beside it, the publisher's key pair made for a test, whose public half replaces the
// built-in one, so that the files served can be signed as a release is.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "utilities/Signatures.h"

namespace tavernix::test {

class LoopbackServer {
public:
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { loop(); });
    }
    ~LoopbackServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/update/"; }
    // `noLength`: sent without a Content-Length, the end told by the connection closing.
    void serve(const std::string& name, const std::string& body, bool cutOff = false, bool noLength = false) {
        std::lock_guard<std::mutex> lock(m_);
        files_["/update/" + name] = {body, cutOff, noLength};
    }
    void remove(const std::string& name) {
        std::lock_guard<std::mutex> lock(m_);
        files_.erase("/update/" + name);
    }
    int requests() const { return requests_; }

private:
    struct File {
        std::string body;
        bool cutOff = false;
        bool noLength = false;
    };
    void loop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            handle(c);
            ::close(c);
        }
    }
    void handle(int c) {
        std::string req;
        char buf[2048];
        while (req.find("\r\n\r\n") == std::string::npos) {
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return;
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            req.append(buf, std::size_t(n));
        }
        ++requests_;
        const auto sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
        const std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
        File f;
        bool found;
        {
            std::lock_guard<std::mutex> lock(m_);
            auto it = files_.find(path);
            found = it != files_.end();
            if (found) f = it->second;
        }
        std::string head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        const std::string body = found ? f.body : std::string("not found");
        if (!(found && f.noLength)) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        const std::string out = head + (found && f.cutOff ? body.substr(0, body.size() / 2) : body);
        ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex m_;
    std::map<std::string, File> files_;
    std::thread thread_;
};

// An Ed25519 key pair; the program accepts a detached signature raw or in base64.
struct PublisherKeys {
    utilities::PublicKey pk{};
    unsigned char sk[crypto_sign_SECRETKEYBYTES]{};
    PublisherKeys() {
        if (sodium_init() < 0) throw std::runtime_error("sodium");
        crypto_sign_keypair(pk.data(), sk);
    }
    std::string signRaw(const std::string& body) const {
        std::string sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(body.data()), body.size(), sk);
        return sig;
    }
    std::string signBase64(const std::string& body) const {
        const std::string sig = signRaw(body);
        char b64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
        sodium_bin2base64(b64, sizeof b64, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        return std::string(b64) + "\n";
    }
};

} // namespace tavernix::test
