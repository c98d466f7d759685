#pragma once
#include "engine/core/World.h"

#include <atomic>
#include <string>
#include <thread>

namespace eng {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

/// Whether the internet answers, found out honestly: a background check resolves the
/// configured host and opens a connection to it within a second. A route or an interface alone
/// counts for nothing. Until a check has succeeded the answer is "not reachable", so callers
/// take the offline path while the check runs.
class Network final : public Subsystem {
public:
    /// Starts the first check of `host` ("name" or "name:port", 443 by default).
    explicit Network(std::string host);
    ~Network() override;
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    NetworkReachability reachability() const;
    /// Whether a check has finished.
    bool checked() const { return finished.load(); }
    /// Checks again (unless a check is running).
    void Refresh();
    /// Waits for the running check (tests, shutdown).
    void Wait();

private:
    static bool Reach(const std::string& host);

    std::string target;
    std::atomic<bool> reachable{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> running{false};
    std::thread worker;
};

} // namespace eng
