#pragma once
// Whether the device can reach the internet: the beginning of a known public page is fetched
// over HTTPS (certificates verified) and must carry a known marker text. A captive portal that
// answers with a page of its own is therefore "not connected". The page, the marker and the
// time-outs are settings of the build. The check blocks its caller until the request ends.

#include <memory>
#include <string>

#include "platform/services/http.h"

class InternetConnection {
public:
    struct Settings {
        std::string pageUrl;  // https address of the page
        std::string marker;   // text a genuine answer holds in its first 80 characters
        services::HttpOptions http;
    };

    // Installs the settings and the client (null: libcurl). The game calls it once at start.
    static void Configure(Settings settings, std::shared_ptr<services::HttpClient> client = nullptr);

    // Fetches the page and remembers the answer in `connected`.
    static bool CheckConnection();
    // The first 80 characters of the page, or empty text on any failure or a status outside
    // 200..298.
    static std::string GetHtmlFromUri(const std::string& resource);

    // The answer of the last check; false until one ran.
    static bool connected;

private:
    static Settings& CurrentSettings();
    static std::shared_ptr<services::HttpClient>& Client();
};
