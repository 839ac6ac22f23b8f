#pragma once
// HTTP GET for the few things the game fetches (the connectivity check's page). A request blocks
// the calling thread until it ends, bounded by a connect and a total time-out. TLS certificates
// and host names are always verified; only http and https are spoken, also after a redirect.
// A body larger than `maxBodyBytes` is cut there and marked truncated (the rest is not fetched).
//
// Implementations: CurlHttpClient (libcurl) and FakeHttpClient (tests).

#include <map>
#include <string>

#include "platform/services/call_log.h"

namespace services {

struct HttpOptions {
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 10000;
    long maxRedirects = 5;
    size_t maxBodyBytes = 1u << 20;
    std::string caFile;  // extra trusted certificates (PEM); empty: the system's store only
};

struct HttpResponse {
    bool completed = false;  // an answer came back (any status); false on every transport error
    long status = 0;         // the final status after redirects
    std::string body;
    bool truncated = false;
    std::string error;  // why it did not complete
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual HttpResponse Get(const std::string& url, const HttpOptions& options = {}) = 0;
};

// Whether `url` is an http or https address with no blank or control character in it.
bool IsFetchableUrl(std::string_view url);

class CurlHttpClient : public HttpClient {
public:
    HttpResponse Get(const std::string& url, const HttpOptions& options = {}) override;
};

class FakeHttpClient : public HttpClient {
public:
    HttpResponse Get(const std::string& url, const HttpOptions& options = {}) override {
        log.Record("Get " + url + " " + std::to_string(options.totalTimeoutMs) + "ms");
        auto it = responses.find(url);
        if (it == responses.end()) return {false, 0, {}, false, "no route"};
        return it->second;
    }
    std::map<std::string, HttpResponse> responses;  // by address
    CallLog log;
};

}  // namespace services
