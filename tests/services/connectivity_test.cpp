/*
 * Checks the online test against a loopback server that returns canned pages, and session
 * recording against a fake recorder driven by frames and focus changes. The connection settings
 * and the last result are static, so a test calls Configure before CheckConnection and doesn't
 * rely on what an earlier one left.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "services/connectivity/internet_connection.h"
#include "services/connectivity/session_recorder_init.h"
#include "tests/support/loopback_server.h"
#include "tests/support/temp_dir.h"

using testing_support::LoopbackServer;

namespace {

constexpr const char* kMarker = "tarnwick-online";

struct PageCase {
    const char* name;
    std::string response;  // what the server says for /check
    bool connected;
};

class Connectivity : public testing::TestWithParam<PageCase> {};

// The redirect case asks for /moved, which answers 302 and points to /check, so it passes only if
// the client follows the redirect and judges the final page.
TEST_P(Connectivity, TrustsOnlyAGenuinePage) {
    const PageCase c = GetParam();
    LoopbackServer server([&](const std::string& path) {
        if (path == "/moved") return LoopbackServer::Response(302, "", "Location: /check\r\n");
        return c.response;
    });
    services::HttpOptions http;
    // Short limits let the stall case end as not connected after at most 800 ms instead of holding
    // up the run.
    http.connectTimeoutMs = 500;
    http.totalTimeoutMs = 800;
    InternetConnection::Configure({server.url(std::string(c.name) == "redirect" ? "/moved" : "/check"), kMarker, http});
    EXPECT_EQ(InternetConnection::CheckConnection(), c.connected) << c.name;
    EXPECT_EQ(InternetConnection::connected, c.connected);
}

// The marker is 15 characters long: after 60 spaces it ends at 75, inside the first 80, while
// after 90 spaces it starts too late. The 299 and 500 pages do carry the marker, so it is their
// status that fails them.
INSTANTIATE_TEST_SUITE_P(
    Pages, Connectivity,
    testing::Values(
        PageCase{"marker", LoopbackServer::Response(200, std::string("<html>") + kMarker + "</html>"), true},
        PageCase{"redirect", LoopbackServer::Response(200, kMarker), true},
        PageCase{"marker-within-80",
                 LoopbackServer::Response(200, std::string(60, ' ') + kMarker + std::string(500, 'x')), true},
        PageCase{"marker-past-80", LoopbackServer::Response(200, std::string(90, ' ') + kMarker), false},
        PageCase{"captive-portal", LoopbackServer::Response(200, "<html>Please log in to the hotel wifi</html>"),
                 false},
        PageCase{"status-299", LoopbackServer::Response(299, kMarker), false},
        PageCase{"status-500", LoopbackServer::Response(500, kMarker), false},
        PageCase{"empty", LoopbackServer::Response(200, ""), false}, PageCase{"stall", LoopbackServer::kStall, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        // Test names in gtest can't hold a dash: "marker-past-80" becomes "marker_past_80".
        for (char& ch : n) ch = ch == '-' ? '_' : ch;
        return n;
    });

// The server answers 200, so the refusal comes from the configuration and not from the page; the
// log line confirms which.
TEST(Connectivity, AnEmptyMarkerNeverCountsAsConnected) {
    LoopbackServer server([](const std::string&) { return LoopbackServer::Response(200, "anything"); });
    engine::LogCapture log;
    InternetConnection::Configure({server.url("/check"), "", {}});
    EXPECT_FALSE(InternetConnection::CheckConnection());
    EXPECT_TRUE(log.Contains("no check page configured"));
}

TEST(SessionRecording, FollowsFocusAndNeverRecordsWithoutTheComponentStarting) {
    engine::Engine engine;
    auto recorder = std::make_shared<services::FakeSessionRecorder>();
    engine::GameObject& object = engine::GameObject::Create("recorder");
    auto& init = object.AddComponent<SessionRecorderInit>();
    init.APIkey = std::string(40, 'a');
    // Set after AddComponent but before the first step, which is when the component starts
    // recording.
    init.recorder = recorder;
    EXPECT_FALSE(recorder->recording);
    engine.Step(0.02f);
    EXPECT_TRUE(recorder->recording);
    engine.SetFocus(false);
    EXPECT_FALSE(recorder->recording);
    engine.SetFocus(true);
    EXPECT_TRUE(recorder->recording);
    engine.SetFocus(true);  // already recording: not started twice
    // One start from the first step and one from regaining focus; the repeated focus adds none.
    EXPECT_EQ(recorder->log.Count("Start"), 2);
}

}  // namespace
