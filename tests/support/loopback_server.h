#pragma once
// A tiny HTTP/1.1 server for tests, on 127.0.0.1 at a port the system picks. It answers one
// connection at a time from a handler, optionally over TLS with a certificate made for the test.
// Every wait is bounded, so a broken test can never hang the suite.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace testing_support {

class LoopbackServer {
public:
    // Answers the raw response for a request path. kStall keeps the connection open without a
    // word until the client gives up or the server stops (at most 3 s).
    using Handler = std::function<std::string(const std::string& path)>;
    static inline const std::string kStall = "<stall>";

    // With `tlsFolder` set, a self-signed certificate for 127.0.0.1 is made there ("cert.pem")
    // and the server speaks TLS.
    explicit LoopbackServer(Handler handler, std::filesystem::path tlsFolder = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;
    std::filesystem::path certificate() const { return certificate_; }
    int requests() const { return requests_; }

    // A whole response with a status line, a length and a body.
    static std::string Response(int status, const std::string& body, const std::string& extraHeaders = {});

private:
    void Run();
    void Serve(int fd);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    void* tls_ = nullptr;  // SSL_CTX
    std::filesystem::path certificate_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace testing_support
