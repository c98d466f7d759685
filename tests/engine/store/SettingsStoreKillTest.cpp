#include "engine/store/SettingsStore.h"

#include "tests/support/ScratchDir.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using eng::SettingsStore;

// Write n is one set whose key and value follow from n, so the parent knows what every
// acknowledged write stored. Every fourth write overwrites the same key, as the game does with coins.
bool IsOverwrite(int n) { return n % 4 == 3; }
std::string KeyOf(int n) { return IsOverwrite(n) ? "Latest" : "w" + std::to_string(n); }
float FloatOf(int n) { return static_cast<float>(n) * 0.1f + 1.0f / 3.0f; }
std::string StringOf(int n) { return "lap \"" + std::to_string(n) + "\" Zoë 🏁"; }

void Write(SettingsStore& store, int n)
{
    switch (n % 4) {
    case 0: store.SetInt(KeyOf(n), -7919 * n); break;
    case 1: store.SetFloat(KeyOf(n), FloatOf(n)); break;
    case 2: store.SetString(KeyOf(n), StringOf(n)); break;
    default: store.SetInt(KeyOf(n), n); break;
    }
}

::testing::AssertionResult HasWrite(const SettingsStore& store, int n)
{
    bool ok = false;
    switch (n % 4) {
    case 0: ok = store.GetInt(KeyOf(n), 1) == -7919 * n; break;
    case 1: ok = store.GetFloat(KeyOf(n), -1.0f) == FloatOf(n); break;
    case 2: ok = store.GetString(KeyOf(n)) == StringOf(n); break;
    default: ok = store.HasKey(KeyOf(n)); break;
    }
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "acknowledged write " << n << " (" << KeyOf(n) << ") is missing";
}

// The child: writes from `first` on, reporting each write once its set has returned, until killed.
[[noreturn]] void WriteUntilKilled(const std::filesystem::path& file, int first, int report)
{
    const auto store = SettingsStore::Open(file);
    if (!store->IsPersistent()) _exit(2);
    for (int n = first; n < first + 100000; ++n) {
        Write(*store, n);
        if (write(report, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(3);
    }
    _exit(4);
}

bool ReadAck(int fd, int& n)
{
    auto* bytes = reinterpret_cast<char*>(&n);
    std::size_t got = 0;
    while (got < sizeof n) {
        const ssize_t r = read(fd, bytes + got, sizeof n - got);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

TEST(SettingsStoreKillTest, EveryAcknowledgedWriteSurvivesSigkill)
{
    eng::test::ScratchDir dir;
    const auto file = dir / "settings.db";
    std::vector<int> acknowledged;
    int next = 0;     // the first write of the next child
    int latest = -1;  // the last acknowledged write to the overwritten key
    const auto acknowledge = [&](int n) {
        acknowledged.push_back(n);
        if (IsOverwrite(n)) latest = n;
    };

    for (int round = 0; round < 30; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(fds[0]);
            WriteUntilKilled(file, next, fds[1]);
        }
        close(fds[1]);

        // Some rounds kill during open and recovery, the rest after a varying number of writes,
        // and a varying pause moves the kill around inside a write.
        const int waitFor = round % 5 == 0 ? 0 : 1 + (round * 7) % 23;
        int n = 0;
        for (int received = 0; received < waitFor && ReadAck(fds[0], n); ++received) acknowledge(n);
        usleep(static_cast<useconds_t>((round * 397) % 1500));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        while (ReadAck(fds[0], n)) acknowledge(n);
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped on its own, exit code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        // `next` was in flight when the kill came; the next child redoes it with the same value.
        if (!acknowledged.empty()) next = acknowledged.back() + 1;

        eng::log::Capture capture;
        const auto store = SettingsStore::Open(file);
        ASSERT_TRUE(store->IsPersistent()) << "round " << round;
        ASSERT_FALSE(capture.Contains(eng::log::Level::Error, "")) << "round " << round << ": must open cleanly";
        for (const int written : acknowledged) {
            if (!IsOverwrite(written)) {
                ASSERT_TRUE(HasWrite(*store, written)) << "round " << round;
            }
        }
        // The overwritten key holds the last acknowledged value, or the one in flight when killed.
        const int stored = store->GetInt("Latest", -1);
        EXPECT_TRUE(stored == latest || (stored == next && IsOverwrite(next)))
            << "round " << round << ": Latest is " << stored << ", last acknowledged " << latest;
    }
}

} // namespace
