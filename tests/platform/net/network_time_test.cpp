/*
 * Runs NetworkTimeQuery against a small UDP server on the loopback address. The server waits on
 * its own thread for one request and answers it correctly, wrongly or not at all, as its Reply
 * value says. Ask() ties the two together: it starts the server, points a query at its port, polls
 * until the query has finished and returns the answer. The remaining tests use the query directly
 * for a failed look-up, for destruction in the middle of a wait and for the conversion of
 * timestamps.
 */
#include "platform/net/network_time.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <thread>

#include "platform/engine/log.h"

namespace {

using namespace std::chrono;
using net::NetworkTimeAnswer;
using net::NetworkTimeQuery;

// A time server on 127.0.0.1 for one request, answering the way a test case asks.
class LoopbackTimeServer {
public:
    // ForgedThenGood sends two packets, the false one first. WrongOriginateOnly and ClientMode
    // each spoil one field of an otherwise good reply, so a refusal can be put down to that field.
    // Silent takes the request and sends nothing.
    enum class Reply { Good, ForgedThenGood, WrongOriginateOnly, Silent, ClientMode };

    // The port is left at zero, so the system picks a free one and getsockname() reads it back.
    // The socket is bound before the constructor returns, so a request sent at once waits in it
    // even if the thread has not reached poll() yet. The thread starts last because Serve() uses
    // fd_.
    explicit LoopbackTimeServer(Reply reply) : reply_(reply) {
        fd_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackTimeServer() {
        // Joined before the close, as Serve() may still be using the socket. When no request
        // arrives, this waits until the poll in Serve() times out after two seconds.
        thread_.join();
        close(fd_);
    }
    uint16_t port() const { return port_; }

    // 2030-01-01 00:00:00 UTC in the protocol's seconds since 1900.
    static constexpr uint32_t kServerSeconds = 3786825600u;

private:
    void Serve() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) return;
        std::array<uint8_t, 48> request{};
        sockaddr_in client{};
        socklen_t len = sizeof client;
        if (recvfrom(fd_, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&client), &len) != 48) return;
        if (reply_ == Reply::Silent) return;

        std::array<uint8_t, 48> good{};
        // 0x1B is binary 00 011 011: version 3 again, but mode 3, which is a client's.
        good[0] = reply_ == Reply::ClientMode ? 0x1B : 0x1C;  // version 3, mode 4 (server)
        good[1] = 2;                                          // stratum
        std::memcpy(&good[24], &request[40], 8);              // originate = our client's transmit
        const uint32_t s = htonl(kServerSeconds);
        std::memcpy(&good[40], &s, 4);
        // The fraction counts in units of 2^-32 s, so 0x80000000 is half a second, the 500 ms that
        // ServerTime() adds.
        const uint32_t half = htonl(0x80000000u);
        std::memcpy(&good[44], &half, 4);

        if (reply_ == Reply::ForgedThenGood) {
            // Same content, wrong sender port: a spoofer on the path.
            int other = socket(AF_INET, SOCK_DGRAM, 0);
            // The copy includes the right originate field, so the sender's port is the one thing
            // that gives the packet away.
            std::array<uint8_t, 48> forged = good;
            // 365 days ahead, so a query that took this packet would fail the comparison with
            // ServerTime().
            const uint32_t wrong = htonl(kServerSeconds + 86400 * 365);
            std::memcpy(&forged[40], &wrong, 4);
            sendto(other, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&client), len);
            close(other);
        }
        // Flipping all eight bits changes the byte whatever its value was, so the field can never
        // match by chance.
        if (reply_ == Reply::WrongOriginateOnly) good[24] ^= 0xFF;
        sendto(fd_, good.data(), good.size(), 0, reinterpret_cast<sockaddr*>(&client), len);
    }

    Reply reply_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};

// The server is declared before the query, so the query is destroyed first and the server's thread
// is joined after that. Finished() has to be true before the answer is read.
std::optional<NetworkTimeAnswer> Ask(LoopbackTimeServer::Reply reply, milliseconds timeout = milliseconds(600)) {
    LoopbackTimeServer server(reply);
    NetworkTimeQuery query;
    query.Start("127.0.0.1", server.port(), timeout);
    while (!query.Finished()) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_FALSE(query.Running());
    return query.Answer();
}

// Moves the server's seconds from a 1900 start to the Unix one: 3786825600 - 2208988800 =
// 1577836800, plus the half second in the fraction field.
system_clock::time_point ServerTime() {
    return system_clock::time_point(seconds(int64_t(LoopbackTimeServer::kServerSeconds) - 2208988800LL)) +
           milliseconds(500);
}

TEST(NetworkTime, AGoodReplyIsBelieved) {
    auto answer = Ask(LoopbackTimeServer::Reply::Good);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->networkTime, ServerTime());
}

TEST(NetworkTime, AReplyFromAnotherPortIsIgnoredAndTheRealOneTaken) {
    auto answer = Ask(LoopbackTimeServer::Reply::ForgedThenGood);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->networkTime, ServerTime());
}

struct RefusedCase {
    LoopbackTimeServer::Reply reply;
    const char* what;
};

class NetworkTimeRefused : public testing::TestWithParam<RefusedCase> {};

// The log is captured before the query starts, because the message comes while it runs. Each
// refusal must end in an empty answer and the same message.
TEST_P(NetworkTimeRefused, LeavesDeviceTimeAndSaysSo) {
    engine::LogCapture log;
    EXPECT_FALSE(Ask(GetParam().reply));
    EXPECT_TRUE(log.Contains("time server unreachable, using device time")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Clock, NetworkTimeRefused,
                         testing::Values(RefusedCase{LoopbackTimeServer::Reply::WrongOriginateOnly, "originate"},
                                         RefusedCase{LoopbackTimeServer::Reply::Silent, "silent"},
                                         RefusedCase{LoopbackTimeServer::Reply::ClientMode, "mode"}));

TEST(NetworkTime, AnUnknownHostFailsAtOnce) {
    engine::LogCapture log;
    NetworkTimeQuery query;
    query.Start("", 123, milliseconds(500));  // refused before any look-up leaves the machine
    while (!query.Finished()) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_FALSE(query.Answer());
    EXPECT_TRUE(log.Contains("name look-up"));
}

// The silent server never ends the wait, so only the query's destructor can. It runs at the end of
// the inner block, while the server is still alive.
TEST(NetworkTime, DestroyingAWaitingQueryStopsItsThreadPromptly) {
    LoopbackTimeServer server(LoopbackTimeServer::Reply::Silent);
    const auto begin = steady_clock::now();
    {
        NetworkTimeQuery query;
        query.Start("127.0.0.1", server.port(), seconds(30));
        // Gives the query's thread time to send its request and settle into waiting.
        std::this_thread::sleep_for(milliseconds(20));
        EXPECT_TRUE(query.Running());
    }
    EXPECT_LT(steady_clock::now() - begin, seconds(5));  // not the 30 s time-out
}

TEST(NetworkTime, TimestampsAreReadInTheNearestEra) {
    // 2040-01-01 00:00 UTC is 4417977600 s after 1900: past 2^32, so the wire carries 123010304.
    const auto in2040 = system_clock::time_point(seconds(2208988800LL));
    // The third argument picks the era. The wire value alone would also fit a moment about four
    // years after 1900; adding 2^32 gives 4417977600, the one near the reference.
    EXPECT_EQ(NetworkTimeQuery::FromTimestamp(123010304u, 0, in2040), in2040);
    // 2030 is still in the first era.
    const auto in2030 = system_clock::time_point(seconds(3786825600LL - 2208988800LL));
    // This value is below 2^32, so it is used as it stands and nothing is added.
    EXPECT_EQ(NetworkTimeQuery::FromTimestamp(3786825600u, 0, in2030), in2030);
}

}  // namespace
