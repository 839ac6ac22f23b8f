#pragma once
// One query of a network time server (the simple time protocol over UDP), run on a background
// thread. The answer is published as one unit: the server's time together with the reading of
// the monotonic clock at the moment it arrived, so a reader can never pair a new time with an
// old clock reading. Replies are checked before they are believed: they must come from the
// address and port asked, be a full server reply of a known version, and carry back the
// timestamp we sent.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace net {

struct NetworkTimeAnswer {
    std::chrono::system_clock::time_point networkTime;
    std::chrono::steady_clock::time_point receivedAt;  // monotonic reading when it arrived
};

class NetworkTimeQuery {
public:
    NetworkTimeQuery() = default;
    ~NetworkTimeQuery();  // waits for the thread, which stops within a tenth of a second
    NetworkTimeQuery(const NetworkTimeQuery&) = delete;
    NetworkTimeQuery& operator=(const NetworkTimeQuery&) = delete;

    // Starts the query unless one ran already. `port` is 123 for real servers.
    void Start(std::string host, uint16_t port, std::chrono::milliseconds timeout);
    bool Running() const { return running_; }
    bool Finished() const { return finished_; }
    // The answer once a good reply came; nullopt before, and for good after a failure.
    std::optional<NetworkTimeAnswer> Answer() const;

    // The time protocol's 64-bit timestamps (seconds and fraction since 1900), read in the era
    // that lies nearest to `near` (so timestamps after 2036 come out right).
    static std::chrono::system_clock::time_point FromTimestamp(uint32_t seconds, uint32_t fraction,
                                                               std::chrono::system_clock::time_point near);

private:
    void Run(std::string host, uint16_t port, std::chrono::milliseconds timeout);

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    std::optional<NetworkTimeAnswer> answer_;
};

}  // namespace net
