#pragma once
// What a scripted fake was asked, in order, so a test can check the calls a game part made.
// Each call is one line: the operation, then its arguments, e.g. "Schedule 3 2024-05-01T10:00".

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class CallLog {
public:
    void Record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Calls whose line starts with `operation` followed by the end or a blank.
    int Count(std::string_view operation) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const std::string& c : calls_) {
            if (c.starts_with(operation) && (c.size() == operation.size() || c[operation.size()] == ' ')) ++n;
        }
        return n;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

}  // namespace services
