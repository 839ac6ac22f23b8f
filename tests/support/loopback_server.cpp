/*
 * Serves HTTP from one background thread: the constructor binds the listener and starts Run, Run
 * polls and accepts, and Serve takes a connection from its request to the end of the answer. The
 * path from the request line goes to the handler, whose string is sent back unchanged. Listener,
 * port and TLS context are set before the thread starts and released only after it is joined, so
 * they need no lock. The stop flag and the request count are used from both sides while it runs,
 * hence atomic.
 */
#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace testing_support {
namespace {

// A fresh key and a one-day certificate for 127.0.0.1, signed by itself.
SSL_CTX* MakeTlsContext(const std::filesystem::path& folder, std::filesystem::path& certFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts a minute in the past, so a client whose clock lags slightly still accepts
    // the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients match an IP host against this extension. X509_add_ext stores a copy, so the local
    // one is freed.
    if (X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(cert, san, -1);
        X509_EXTENSION_free(san);
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert, key, EVP_sha256());

    certFile = folder / "cert.pem";
    if (FILE* f = std::fopen(certFile.c_str(), "w")) {
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
    SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(tls, cert);
    SSL_CTX_use_PrivateKey(tls, key);
    // The context holds its own references to both, so the local ones can go.
    X509_free(cert);
    EVP_PKEY_free(key);
    return tls;
}

}  // namespace

LoopbackServer::LoopbackServer(Handler handler, std::filesystem::path tlsFolder) : handler_(std::move(handler)) {
    if (!tlsFolder.empty()) tls_ = MakeTlsContext(tlsFolder, certificate_);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener_, 8) != 0)
        throw std::runtime_error("loopback server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last: Run reads the listener and the TLS context at once.
    thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
    // Flag first, then join, then release: the thread may still be using the listener or the TLS
    // context until join returns.
    stop_ = true;
    thread_.join();
    ::close(listener_);
    if (tls_) SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string LoopbackServer::url(const std::string& path) const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::string LoopbackServer::Response(int status, const std::string& body, const std::string& extraHeaders) {
    // Each extra header must end with its own "\r\n", as in "X-A: 1\r\n", because the blank line
    // follows directly.
    return "HTTP/1.1 " + std::to_string(status) + " Test\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

void LoopbackServer::Run() {
    while (!stop_) {
        pollfd p{listener_, POLLIN, 0};
        // The 50 ms limit is what lets an idle loop notice the stop flag.
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        ::close(fd);
    }
}

void LoopbackServer::Serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
        ssl = SSL_new(static_cast<SSL_CTX*>(tls_));
        SSL_set_fd(ssl, fd);
        // Bounds the blocking reads inside SSL_accept and SSL_read; the plain path polls before
        // each read instead.
        timeval tv{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (SSL_accept(ssl) != 1) {  // a client that refuses the certificate ends here
            SSL_free(ssl);
            return;
        }
    }
    auto readSome = [&](char* buf, int n) -> int {
        if (ssl) return SSL_read(ssl, buf, n);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0) return -1;
        return int(::read(fd, buf, size_t(n)));
    };
    std::string request;
    char buf[2048];
    // Searches the whole buffer each time, so a blank line split between two reads is still found.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
        const int n = readSome(buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, size_t(n));
    }
    // A failed handshake is not counted, but a connection that sent no full request is.
    ++requests_;
    const size_t start = request.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving "/a". Without two spaces the handler
    // gets an empty path.
    const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    const std::string answer = handler_(path);
    if (answer == kStall) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stop_ && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {  // the client hung up
                char c;
                // Peeking tells a closed connection (0) or an error from data that merely arrived,
                // which does not end the stall.
                if (::recv(fd, &c, 1, MSG_PEEK) <= 0) break;
            }
        }
    } else if (ssl) {
        SSL_write(ssl, answer.data(), int(answer.size()));
        SSL_shutdown(ssl);
    } else {
        size_t done = 0;
        // One write may take only part of the answer, so the rest is sent from where it stopped.
        while (done < answer.size()) {
            const ssize_t n = ::write(fd, answer.data() + done, answer.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    if (ssl) SSL_free(ssl);
}

}  // namespace testing_support
