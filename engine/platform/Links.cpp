/*
 * Matches a requested URL against the configured links and passes a match to a launcher, by
 * default one that spawns `xdg-open` as a child process.
 */
#include "engine/platform/Links.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace eng {

Links::Links(std::map<std::string, std::string, std::less<>> allowed, Launcher launcher)
    : links(std::move(allowed)), launch(std::move(launcher))
{
}

bool Links::Open(std::string_view url)
{
    // The map is keyed by name, so finding a URL means a scan. The whole text must match: a
    // different case or an extra trailing slash is refused.
    for (const auto& [name, link] : links) {
        if (link != url) continue;
        // An empty launcher counts as a failed launch.
        if (launch && launch(link)) {
            log::Info("opened link \"{}\"", name);
            return true;
        }
        log::Warning("could not open link \"{}\"", name);
        return false;
    }
    log::Warning("refused to open a link the configuration does not list: {}", url);
    return false;
}

std::optional<std::string> Links::Link(std::string_view name) const
{
    const auto it = links.find(name);
    if (it == links.end()) return std::nullopt;
    return it->second;
}

bool Links::XdgOpen(const std::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output and error streams go to /dev/null, so its messages stay out of the game's
    // own.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = "xdg-open";
    // argv takes pointers to mutable chars, hence the local copies.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Covers only starting the program; its exit status is discarded, so true does not mean a page
    // opened.
    if (failed != 0) return false;
    // Reaped in the background: the browser may take its time, the game does not wait.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

} // namespace eng
