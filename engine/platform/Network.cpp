/*
 * Probes one host on a worker thread and publishes the outcome through atomics, so readers never
 * block on the network. A refresh starts the worker, which stores its result and then clears the
 * running flag to let another refresh in.
 */
#include "engine/platform/Network.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace eng {
namespace {
constexpr int kTimeoutMs = 1000;
}

Network::Network(std::string host) : target(std::move(host)) { Refresh(); }

// The worker uses this object's members, so it must end before they are destroyed.
Network::~Network() { Wait(); }

NetworkReachability Network::reachability() const
{
    return reachable.load() ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

void Network::Refresh()
{
    // The exchange tests and sets in one step, so of several simultaneous callers one goes on.
    if (running.exchange(true)) return;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // terminates the program.
    if (worker.joinable()) worker.join();
    worker = std::thread([this] {
        const bool ok = Reach(target);
        // Stored before `finished`, so whoever sees checked() true also sees this result.
        reachable.store(ok);
        finished.store(true);
        running.store(false);
        log::Info("network: {} is {}", target, ok ? "reachable" : "not reachable; working offline");
    });
}

void Network::Wait()
{
    if (worker.joinable()) worker.join();
}

bool Network::Reach(const std::string& host)
{
    std::string name = host, port = "443";
    // "host:8443" splits into "host" and "8443"; a plain "host" keeps port 443.
    if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (name.empty() || getaddrinfo(name.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        // Non-blocking, so connect returns at once and poll bounds the wait for each address.
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // A refused connection also wakes poll, so SO_ERROR has to confirm success.
            ok = poll(&p, 1, kTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return ok;
}

} // namespace eng
