/*
 * Runs CurlHttpClient against a LoopbackServer, so the answers come from canned replies rather
 * than a real site. Route picks the reply by path, and Short keeps the time limits low so that a
 * hang ends within seconds. A result reports completed apart from status: a 404 still completes,
 * while a time-out, a refused scheme or a rejected certificate does not.
 */
#include <gtest/gtest.h>

#include "platform/engine/log.h"
#include "platform/services/http.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

namespace {

using services::CurlHttpClient;
using services::HttpOptions;
using testing_support::LoopbackServer;

HttpOptions Short() {
    HttpOptions o;
    o.connectTimeoutMs = 1000;
    o.totalTimeoutMs = 2000;
    return o;
}

std::string Route(const std::string& path) {
    if (path == "/ok") return LoopbackServer::Response(200, "<html>tarnwick-ok</html>");
    if (path == "/moved") return LoopbackServer::Response(302, "", "Location: /ok\r\n");
    // The first hop is plain http and allowed, so only a check on the redirect's target can stop
    // this one.
    if (path == "/to-file") return LoopbackServer::Response(302, "", "Location: file:///etc/hostname\r\n");
    if (path == "/missing") return LoopbackServer::Response(404, "not here");
    if (path == "/odd") return LoopbackServer::Response(299, "odd");
    if (path == "/big") return LoopbackServer::Response(200, std::string(5000, 'x'));
    if (path == "/stall") return LoopbackServer::kStall;
    // An unlisted path answers 500, so a mistyped path fails on its status instead of hanging.
    return LoopbackServer::Response(500, "");
}

TEST(CurlHttp, AnswersStatusAndBodyAndFollowsRedirects) {
    engine::LogCapture log;
    LoopbackServer server(Route);
    CurlHttpClient http;

    auto ok = http.Get(server.url("/ok"), Short());
    EXPECT_TRUE(ok.completed);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "<html>tarnwick-ok</html>");

    auto moved = http.Get(server.url("/moved"), Short());
    EXPECT_TRUE(moved.completed);
    EXPECT_EQ(moved.status, 200);
    EXPECT_EQ(moved.body, "<html>tarnwick-ok</html>");

    // With no redirects allowed the 302 itself comes back as the answer.
    HttpOptions noRedirects = Short();
    noRedirects.maxRedirects = 0;
    EXPECT_EQ(http.Get(server.url("/moved"), noRedirects).status, 302);
}

TEST(CurlHttp, ReportsOtherStatusesAsTheyCame) {
    engine::LogCapture log;
    LoopbackServer server(Route);
    CurlHttpClient http;
    // Deduction turns both path literals into const char*, so the two pairs share one type
    // although the literals differ in length.
    for (auto [path, status] : {std::pair{"/missing", 404L}, std::pair{"/odd", 299L}}) {
        auto r = http.Get(server.url(path), Short());
        EXPECT_TRUE(r.completed) << path;
        EXPECT_EQ(r.status, status) << path;
    }
}

TEST(CurlHttp, CutsALongBodyAtTheLimit) {
    engine::LogCapture log;
    LoopbackServer server(Route);
    CurlHttpClient http;
    HttpOptions o = Short();
    // The body is 5000 bytes and the limit 80: the cut is flagged in truncated, yet the request
    // still counts as completed.
    o.maxBodyBytes = 80;
    auto r = http.Get(server.url("/big"), o);
    EXPECT_TRUE(r.completed);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.body, std::string(80, 'x'));
}

TEST(CurlHttp, GivesUpOnAStalledServerAtTheTimeOut) {
    engine::LogCapture log;
    LoopbackServer server(Route);
    CurlHttpClient http;
    HttpOptions o = Short();
    o.totalTimeoutMs = 300;
    auto r = http.Get(server.url("/stall"), o);
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.error.empty());
}

TEST(CurlHttp, RefusesOtherSchemesAndRedirectsToThem) {
    engine::LogCapture log;
    LoopbackServer server(Route);
    CurlHttpClient http;
    // The last two have no host and no scheme; they must fail like the foreign schemes do.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/", "http://", ""}) {
        auto r = http.Get(url, Short());
        EXPECT_FALSE(r.completed) << url;
    }
    auto r = http.Get(server.url("/to-file"), Short());
    EXPECT_FALSE(r.completed);
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(server.requests(), 1);  // nothing above reached the server but the redirect itself
}

TEST(CurlHttp, RefusesASelfSignedCertificateAndTrustsItOnlyWhenToldTo) {
    engine::LogCapture log;
    testing_support::TempDir dir;
    LoopbackServer server(Route, dir.path());
    CurlHttpClient http;

    auto refused = http.Get(server.url("/ok"), Short());
    EXPECT_FALSE(refused.completed);
    EXPECT_TRUE(refused.body.empty());

    // Trust is given per request through the options: the same client and server refused just
    // before.
    HttpOptions trusting = Short();
    trusting.caFile = server.certificate().string();
    auto trusted = http.Get(server.url("/ok"), trusting);
    EXPECT_TRUE(trusted.completed) << trusted.error;
    EXPECT_EQ(trusted.body, "<html>tarnwick-ok</html>");
}

}  // namespace
