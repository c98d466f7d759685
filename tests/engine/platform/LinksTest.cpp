/*
 * Covers the link list, the shipped configuration and the reachability check without opening a
 * browser or leaving this machine. Links gets a callback that records addresses instead of opening
 * them, and Network is pointed at loopback ports. The network tests let the system pick a port,
 * read it back, build the host:port string from it and wait for the check to finish before reading
 * the result.
 */
#include "engine/platform/AppConfig.h"
#include "engine/platform/Links.h"
#include "engine/platform/Network.h"
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace eng {
namespace {

TEST(LinksTest, OnlyConfiguredLinksReachTheSystem)
{
    std::vector<std::string> opened;
    Links links({{"store", "https://example.org/app"}}, [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(links.Open("https://example.org/app"));
    // Addresses are matched whole: a configured one with a query added is refused.
    EXPECT_FALSE(links.Open("https://example.org/app?x=1"));
    EXPECT_FALSE(links.Open("file:///etc/passwd"));
    EXPECT_FALSE(links.Open(""));
    // Refused addresses must not reach the callback at all; a false return alone wouldn't show
    // that.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/app"});
    EXPECT_EQ(links.Link("store"), "https://example.org/app");
    EXPECT_FALSE(links.Link("other").has_value());
}

TEST(LinksTest, TheShippedConfigurationLoads)
{
    const Resources resources(RACER_ASSETS_DIR);
    const Result<AppConfig> config = AppConfig::Load(resources);
    ASSERT_TRUE(config) << config.error().ToString();
    EXPECT_FALSE(config->applicationId.empty());
    EXPECT_FALSE(config->connectivityCheckHost.empty());
    // Must stop the test here, because at() below throws when the key isn't there.
    ASSERT_TRUE(config->links.count("store"));
    EXPECT_NE(config->links.at("store").find(config->applicationId), std::string::npos)
        << "the store link names the application";
}

TEST(NetworkTest, AHostThatRefusesIsNotReachable)
{
    // A port on this machine that nothing listens on: the test never leaves the loopback, not
    // even for a name lookup.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed struct, so bind picks a free one and getsockname reports
    // which.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // Closing the socket leaves the port with no listener, so connecting to it is refused at once
    // instead of timing out.
    close(probe);
    Network network("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    network.Wait();
    EXPECT_TRUE(network.checked());
    EXPECT_EQ(network.reachability(), NetworkReachability::NotReachable);
}

TEST(NetworkTest, AHostThatAnswersIsReachable)
{
    // A listening socket on this machine stands in for a host that answers.
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A backlog is enough: the kernel completes the connection by itself, so no accept call is
    // needed.
    ASSERT_EQ(listen(server, 1), 0);
    socklen_t length = sizeof address;
    getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
    Network network("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    network.Wait();
    EXPECT_EQ(network.reachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    // Closed only after Wait, as the port must still be listening while the check runs.
    close(server);
}

} // namespace
} // namespace eng
