/*
 * Judges connectivity by searching the start of a configured page for a marker. CheckConnection
 * reads the settings, GetHtmlFromUri fetches through the shared client, and `connected` keeps the
 * verdict. Until Configure supplies a page and a marker, a check answers false without a request.
 */
#include "services/connectivity/internet_connection.h"

#include "platform/engine/log.h"

namespace {

constexpr size_t kPeek = 80;  // characters of the page that are looked at

}  // namespace

bool InternetConnection::connected = false;

InternetConnection::Settings& InternetConnection::CurrentSettings() {
    static Settings settings;
    return settings;
}

std::shared_ptr<services::HttpClient>& InternetConnection::Client() {
    static std::shared_ptr<services::HttpClient> client;
    return client;
}

void InternetConnection::Configure(Settings settings, std::shared_ptr<services::HttpClient> client) {
    CurrentSettings() = std::move(settings);
    Client() = client ? std::move(client) : std::make_shared<services::CurlHttpClient>();
}

std::string InternetConnection::GetHtmlFromUri(const std::string& resource) {
    if (!Client()) Client() = std::make_shared<services::CurlHttpClient>();
    services::HttpOptions options = CurrentSettings().http;
    // The cap is set on a copy, so the stored settings keep their own limit.
    options.maxBodyBytes = kPeek;
    const services::HttpResponse response = Client()->Get(resource, options);
    // A 204 passes here, but its empty body still makes CheckConnection answer false.
    if (!response.completed || response.status < 200 || response.status > 298) return {};
    return response.body.substr(0, kPeek);
}

bool InternetConnection::CheckConnection() {
    const Settings& settings = CurrentSettings();
    if (settings.pageUrl.empty() || settings.marker.empty()) {
        // Without a page and a marker no answer can be trusted.
        engine::Debug::LogWarning("connectivity: no check page configured");
        connected = false;
        return false;
    }
    const std::string page = GetHtmlFromUri(settings.pageUrl);
    // The marker must lie wholly within the 80 characters: one of 15 characters starting at offset
    // 70 is cut off and counts as absent.
    connected = !page.empty() && page.find(settings.marker) != std::string::npos;
    return connected;
}
