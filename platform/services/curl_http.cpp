/*
 * Performs one blocking HTTP GET per call with libcurl. Get checks the address, sets up a fresh
 * handle and lets OnBody gather the answer into the response through a Sink, up to the caller's
 * size limit. Reaching past that limit counts as a completed but truncated answer; other transfer
 * errors give an error text and an empty body.
 */
#include "platform/services/http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/engine/log.h"

namespace services {
namespace {

struct Sink {
    std::string* body;
    size_t limit;
    bool truncated = false;
};

// libcurl may call this many times per answer. With a limit of 10, 8 bytes held and 5 arriving, 2
// are kept and the transfer stops. A body of exactly the limit is not truncated.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    // Cannot wrap below zero, because the body never grows past the limit.
    const size_t room = sink->limit - sink->body->size();
    if (n > room) {
        sink->body->append(data, room);
        sink->truncated = true;
        return 0;  // stops the transfer: the rest is not wanted
    }
    sink->body->append(data, n);
    return n;
}

// Global set-up must happen once before handles are made; call_once makes simultaneous first
// requests wait for it.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool IsFetchableUrl(std::string_view url) {
    if (!(url.starts_with("http://") || url.starts_with("https://"))) return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return url.size() > 8;
}

HttpResponse CurlHttpClient::Get(const std::string& url, const HttpOptions& options) {
    HttpResponse response;
    if (!IsFetchableUrl(url)) {
        response.error = "not an http or https address";
        engine::Debug::LogWarning("http: refused a request: " + response.error);
        return response;
    }
    InitCurlOnce();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.error = "cannot start a request";
        return response;
    }
    Sink sink{&response.body, options.maxBodyBytes};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, since IsFetchableUrl sees only the first
    // address.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM, safe off the main thread
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Tarnwick");

    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.truncated = sink.truncated;
    // Stopping in OnBody makes libcurl report a write error, so the flag tells a deliberate stop
    // from a real failure. HTTP error statuses such as 404 also complete; callers must look at
    // status.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && sink.truncated)) {
        response.completed = true;
        return response;
    }
    response.completed = false;
    response.error = curl_easy_strerror(code);
    // Drops whatever part arrived before the failure, so a failed request never hands out half a
    // body.
    response.body.clear();
    engine::Debug::LogWarning("http: GET failed: " + response.error);
    return response;
}

}  // namespace services
