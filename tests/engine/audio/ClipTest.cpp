// Clips by resource path: WAV and OGG decode, and a missing or damaged file is named on the
// log once and plays as silence.
#include "AudioTestSupport.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Writes the least significant byte first, as RIFF stores its numbers, whatever the byte order of
// the machine. In two bytes 22050 (0x5622) goes out as 0x22, then 0x56.
void WriteLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit mono PCM WAV of `frames` samples of a square wave.
void WriteWav(const fs::path& file, int rate, std::uint32_t frames)
{
    std::ofstream out(file, std::ios::binary);
    out << "RIFF";
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of format chunk and 8 of
    // data chunk header make 36, then two bytes a sample.
    WriteLittleEndian(out, 36 + frames * 2, 4);
    out << "WAVEfmt ";
    WriteLittleEndian(out, 16, 4);
    WriteLittleEndian(out, 1, 2);   // PCM
    WriteLittleEndian(out, 1, 2);   // mono
    WriteLittleEndian(out, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, and below it bytes per frame; both use 2 because one 16-bit channel makes
    // a two-byte frame.
    WriteLittleEndian(out, static_cast<std::uint32_t>(rate) * 2, 4);
    WriteLittleEndian(out, 2, 2);
    WriteLittleEndian(out, 16, 2);
    out << "data";
    WriteLittleEndian(out, frames * 2, 4);
    // The wave flips every 50 samples and starts low. 0x10000 - 8000 is -8000 in 16-bit two's
    // complement, which the check of the first sample relies on.
    for (std::uint32_t i = 0; i < frames; ++i) WriteLittleEndian(out, (i / 50) % 2 ? 8000u : 0x10000u - 8000u, 2);
}

class ClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the directories of tests running side by side
        // apart. A parameterized test has a slash in its name, so its directory is nested;
        // create_directories makes each missing level.
        dir = fs::temp_directory_path() / ("racer-clips-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "sounds");
        scene.audio->SetAssetsDir(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    audio_test::AudioWorld scene{eng::AudioOutput::Silent};
};

TEST_F(ClipTest, AWavClipLoadsByItsPathWithoutTheExtensionAndKnowsItsLength)
{
    // 11025 samples at 22050 a second give the half second checked below.
    WriteWav(dir / "sounds" / "blip.wav", 22050, 11025);
    const auto clip = scene.audio->Clip("sounds/blip");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "sounds/blip");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 22050);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    EXPECT_EQ(clip->samples()[0], -8000);
    EXPECT_EQ(scene.audio->Clip("sounds/blip"), clip);
}

TEST_F(ClipTest, TheGamesOggClipsDecode)
{
    // Replaces the scratch directory chosen in SetUp with the game's own assets.
    scene.audio->SetAssetsDir(RACER_ASSETS_DIR);
    const auto clip = scene.audio->Clip("sounds/ui/button");
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->length(), 0.02f);
    EXPECT_LT(clip->length(), 0.5f);
}

struct BadClipCase {
    const char* name;
    const char* path;       // resource path the game asks for
    const char* contents;   // written to <path>.ogg; null writes nothing
    const char* logged;     // what the log line must say
};
void PrintTo(const BadClipCase& c, std::ostream* os) { *os << c.name; }

// Takes WithParamInterface rather than TestWithParam, because ClipTest already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class BadClipTest : public ClipTest, public ::testing::WithParamInterface<BadClipCase> {};

TEST_P(BadClipTest, IsNamedOnTheLogOnceAndPlaysSilence)
{
    const BadClipCase& c = GetParam();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Play looks for it.
    if (c.contents) std::ofstream(dir / (std::string(c.path) + ".ogg"), std::ios::binary) << c.contents;
    eng::log::Capture log;
    auto& source = scene.world->CreateObject("Car").AddComponent<eng::AudioSource>();
    source.clip = c.path;
    // Two plays and a one-shot ask for the same bad path; the single log line expected below shows
    // that the failure is remembered across both ways of playing.
    source.Play();
    source.Play();
    source.PlayOneShot(c.path);
    EXPECT_FALSE(source.isPlaying());
    scene.Advance(0.1f);
    EXPECT_EQ(scene.audio->playingCount(), 0u);
    EXPECT_EQ(log.Count(c.path), 1u);
    EXPECT_TRUE(log.Contains(eng::log::Level::Error, c.logged));
}

INSTANTIATE_TEST_SUITE_P(Files, BadClipTest, ::testing::Values(
    BadClipCase{"Missing", "sounds/nowhere", nullptr, "no such sound file"},
    BadClipCase{"NotASound", "sounds/garbage", "this is not an ogg file at all", "not a readable OGG or WAV sound"},
    BadClipCase{"TruncatedOgg", "sounds/cut", "OggS\0\x02\0\0\0\0\0\0\0\0", "not a readable OGG or WAV sound"},
    BadClipCase{"OutsideTheAssets", "../etc/passwd", nullptr, "not a path inside the assets"}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
