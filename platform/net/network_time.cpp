/*
 * Asks a time server for the time on a worker thread and publishes at most one checked answer.
 * Start launches Run, which looks up the host, sends one request with a random mark, then polls
 * until a reply passes the checks, the deadline passes or stop_ is set. The threads share the
 * atomic flags and answer_, which mutex_ guards. The answer is stored before finished_ is set, so
 * a caller that sees Finished can read Answer at once; an empty one then means no time was
 * obtained.
 */
#include "platform/net/network_time.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace net {
namespace {

using engine::Debug;
using Clock = std::chrono::system_clock;

constexpr size_t kPacketSize = 48;
// 70 years with 17 leap days: 25567 days of 86400 seconds.
constexpr int64_t kSecondsFrom1900To1970 = 2208988800LL;
constexpr int64_t kEraSeconds = int64_t(1) << 32;

uint32_t ReadBigEndian(const uint8_t* p) {
    // Each byte is widened first; as a promoted int, a top byte of 128 or more would not fit after
    // the shift by 24.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Closes a socket when the query ends, whatever way it ends.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

// Compares family, port and address only, because the other bytes of the structures may differ for
// the same endpoint.
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

}  // namespace

NetworkTimeQuery::~NetworkTimeQuery() {
    // Set before the join so the polling loop can end early. The join is required: Run uses this
    // object's members, and destroying a joinable std::thread terminates the program.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void NetworkTimeQuery::Start(std::string host, uint16_t port, std::chrono::milliseconds timeout) {
    // The thread stays joinable after Run returns, so one object makes one query at most.
    if (thread_.joinable()) return;
    // Set before the thread exists; set afterwards, it could overwrite the false of a Run that
    // ended quickly.
    running_ = true;
    thread_ = std::thread(&NetworkTimeQuery::Run, this, std::move(host), port, timeout);
}

std::optional<NetworkTimeAnswer> NetworkTimeQuery::Answer() const {
    std::lock_guard lock(mutex_);
    return answer_;
}

Clock::time_point NetworkTimeQuery::FromTimestamp(uint32_t seconds, uint32_t fraction, Clock::time_point near) {
    // Of the eras 0, 1 and 2 (1900, 2036, 2172), take the one closest to `near`.
    const int64_t nearSince1900 =
        std::chrono::duration_cast<std::chrono::seconds>(near.time_since_epoch()).count() + kSecondsFrom1900To1970;
    int64_t best = seconds;
    for (int64_t era = 1; era <= 2; ++era) {
        const int64_t candidate = seconds + era * kEraSeconds;
        // With seconds 10 and near at 4294967300, era 0 is 4294967290 away and era 1, at
        // 4294967306, only 6, so era 1 wins.
        if (std::llabs(candidate - nearSince1900) < std::llabs(best - nearSince1900)) best = candidate;
    }
    // The fraction counts 1/2^32 seconds: 0x80000000 gives 500 ms. The product needs 64 bits, and
    // cutting off the rest keeps it at 999 or below.
    const uint64_t millis = (uint64_t(fraction) * 1000u) >> 32;
    return Clock::time_point(std::chrono::seconds(best - kSecondsFrom1900To1970)) + std::chrono::milliseconds(millis);
}

void NetworkTimeQuery::Run(std::string host, uint16_t port, std::chrono::milliseconds timeout) {
    auto fail = [&](const std::string& why) {
        Debug::LogWarning("clock: time server unreachable, using device time (" + why + ")");
        // finished_ goes up before running_ goes down, so a started query never appears as
        // neither.
        finished_ = true;
        running_ = false;
    };

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0 || !found) {
        fail(std::string("name look-up: ") + gai_strerror(rc));
        return;
    }
    sockaddr_storage server{};
    // Copied because the list is freed below, while the address is still needed for sending and
    // for checking replies.
    std::memcpy(&server, found->ai_addr, found->ai_addrlen);
    const socklen_t serverLength = found->ai_addrlen;
    Socket socket{::socket(found->ai_family, SOCK_DGRAM, 0)};
    freeaddrinfo(found);
    if (socket.fd < 0) {
        fail(std::string("socket: ") + std::strerror(errno));
        return;
    }

    // Client request: version 3, mode 3. Our transmit timestamp is random so that a reply can
    // only be genuine if it carries it back as its originate timestamp.
    std::array<uint8_t, kPacketSize> request{};
    request[0] = 0x1B;
    std::array<std::byte, 8> nonce{};
    engine::CryptoRandom::Fill(nonce);
    // Bytes 40 to 47 are the transmit timestamp; a server returns them in bytes 24 to 31, where
    // the reply is compared.
    std::memcpy(&request[40], nonce.data(), nonce.size());
    if (sendto(socket.fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&server),
               serverLength) != ssize_t(request.size())) {
        fail(std::string("send: ") + std::strerror(errno));
        return;
    }

    // The steady clock keeps the timeout right even if the device time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!stop_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            fail("no reply in time");
            return;
        }
        pollfd p{socket.fd, POLLIN, 0};
        // Waits in slices of at most 100 ms so that stop_ is noticed: 250 ms left means a wait of
        // 100.
        const int ready = poll(&p, 1, int(std::min<int64_t>(left.count(), 100)));
        if (ready < 0 && errno != EINTR) {
            fail(std::string("receive: ") + std::strerror(errno));
            return;
        }
        if (ready <= 0) continue;

        std::array<uint8_t, 512> reply{};
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(socket.fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Read right after the packet, before the checks, so their duration does not shift the
        // pairing with the server's time.
        const auto receivedAt = std::chrono::steady_clock::now();
        if (n < 0) continue;
        // Anything that fails a check is ignored, and we keep waiting for the real reply.
        if (!SameEndpoint(from, server)) continue;
        if (size_t(n) < kPacketSize) continue;
        const int mode = reply[0] & 0x7;
        const int version = (reply[0] >> 3) & 0x7;
        const int stratum = reply[1];
        // Mode 4 is a server reply; stratum 0 marks a message that carries no usable time.
        if (mode != 4 || version < 3 || version > 4 || stratum == 0) continue;
        if (std::memcmp(&reply[24], nonce.data(), nonce.size()) != 0) continue;
        const uint32_t seconds = ReadBigEndian(&reply[40]);
        const uint32_t fraction = ReadBigEndian(&reply[44]);
        if (seconds == 0 && fraction == 0) continue;

        // The device clock serves only to pick the era here.
        NetworkTimeAnswer answer{FromTimestamp(seconds, fraction, Clock::now()), receivedAt};
        {
            std::lock_guard lock(mutex_);
            answer_ = answer;
        }
        finished_ = true;
        running_ = false;
        return;
    }
    // Reached when stop_ ends the loop: finished without an answer and without a warning.
    finished_ = true;
    running_ = false;
}

}  // namespace net
