// The sound manager on the silent output: the master volume, the cues and named sounds, and the
// music in order and at random, asserted on what plays.
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/store/StoreService.h"
#include "engine/ui/Ui.h"
#include "game/audio/SoundManager.h"
#include "game/common/StoredKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Drives a sound manager in a small world, frame by frame, and checks its effect on the audio
// service and on its own sources. Real WAV files are written once to a temporary folder, short
// enough that three tracks run through in about a second. The fixture sets up the store, the audio
// and, when the race is shown, the UI; Manager() then adds the component, and stepping the world
// lets music start and advance. The master volume is applied on creation, so a stored value has to
// be in place before that call.
constexpr float kFrame = 1.0f / 60.0f;

// Short music tracks written as WAV files into a folder of their own: "music/track0" lasts
// 0.2 s, "music/track1" 0.3 s and so on, so tracks end within a few frames of each other.
class TrackFiles {
public:
    // The process id in the folder name keeps test processes that run at the same time out of each
    // other's files.
    TrackFiles() : dir(std::filesystem::temp_directory_path() / ("racer-music-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir / "music");
        for (int k = 0; k < 4; ++k) Write(dir / "music" / ("track" + std::to_string(k) + ".wav"), 0.2f + 0.1f * static_cast<float>(k));
        Write(dir / "cue.wav", 0.5f);
    }
    ~TrackFiles()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::string Track(int k) { return "music/track" + std::to_string(k); }

    std::filesystem::path dir;

private:
    // Writes a mono 16-bit PCM file by hand. For 0.2 s at 8000 frames a second that is 1600 frames
    // and 3200 bytes of samples.
    static void Write(const std::filesystem::path& file, float seconds)
    {
        const std::uint32_t rate = 8000;
        const auto frames = static_cast<std::uint32_t>(seconds * static_cast<float>(rate));
        std::ofstream out(file, std::ios::binary);
        const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4);
        // The size counts all that follows this field: 4 bytes for WAVE, 24 for the format chunk,
        // 8 for the data header, then 2 a frame. For 1600 frames it is 3236.
        u32(36 + frames * 2);
        out.write("WAVEfmt ", 8);
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out.write("data", 4);
        u32(frames * 2);
        // A square wave, 20 frames up and 20 down, so 200 Hz at this rate. The cast keeps the bit
        // pattern of -3000, which a reader of signed samples gets back.
        for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>(i % 40 < 20 ? 3000 : -3000));
    }
};

// Built on the first call and kept until the process exits, so the tests share one set of files
// and the folder is removed at the end.
const TrackFiles& Files()
{
    static const TrackFiles files;
    return files;
}

// A world that shows the race (it has the UI service) and one sound manager.
class SoundManagerTest : public ::testing::Test {
protected:
    explicit SoundManagerTest(bool shown = true)
    {
        world.AddSubsystem<eng::StoreService>();
        audio = &world.AddSubsystem<eng::Audio>(world);
        audio->SetAssetsDir(Files().dir);
        if (shown) world.AddSubsystem<eng::Ui>(world);
    }

    // The settings are filled in after AddComponent has returned, so what the component does on
    // creation cannot depend on them; music is taken up on a later step. With the default empty
    // list no music plays, which keeps playingCount() to the effects alone.
    SoundManager& Manager(std::vector<std::string> music = {}, PlayMode mode = PlayMode::Order,
                          MusicStart start = MusicStart::Immediate)
    {
        auto& manager = world.CreateObject("SoundManager").AddComponent<SoundManager>();
        manager.backgroundMusic = std::move(music);
        manager.playMode = mode;
        manager.musicStart = start;
        return manager;
    }

    // The tracks the music player puts on, in order, over `frames` frames: a new clip, or the
    // same one started again from the beginning.
    std::vector<std::string> Played(SoundManager& manager, int frames)
    {
        std::vector<std::string> played;
        std::string clip;
        float time = 0.0f;
        for (int f = 0; f < frames; ++f) {
            world.Step(1, kFrame);
            const eng::AudioSource* player = manager.bgmAudio.Get();
            if (!player || !player->isPlaying()) continue;   // a track ended this frame; the next starts on the next
            // Time running backwards on an unchanged clip means a restart: 0.18 s followed by 0.02
            // s counts the track again. Clip and time keep their last values through a silent
            // frame, so a restart after the gap is still noticed.
            if (player->clip != clip || player->time() < time) played.push_back(player->clip);
            clip = player->clip;
            time = player->time();
        }
        return played;
    }

    int Count(std::string_view objectName) const
    {
        int n = 0;
        for (const eng::AudioSource* source : world.FindObjectsOfType<eng::AudioSource>()) {
            n += source->object().name() == objectName ? 1 : 0;
        }
        return n;
    }

    eng::World world;
    eng::Audio* audio = nullptr;
};

// ---------------------------------------------------------------- master volume

struct VolumeCase {
    bool stored;
    float value;
    float expected;
};
class MasterVolumeTest : public SoundManagerTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(MasterVolumeTest, TheStoredMasterVolumeAppliesWhenTheManagerIsCreated)
{
    // Has to come before Manager(), which applies the stored volume as it creates the component.
    if (GetParam().stored) eng::StoreService::Of(world).SetFloat(keys::MasterVolume, GetParam().value);
    // No case expects 0.123, so a manager that left the volume alone would fail every one.
    audio->SetMasterVolume(0.123f);
    Manager();
    EXPECT_FLOAT_EQ(audio->masterVolume(), GetParam().expected);
}
// With nothing stored the volume is 1; a stored 0 stays silent and is not mistaken for a missing
// value; 7 comes out as 1.
INSTANTIATE_TEST_SUITE_P(Stored, MasterVolumeTest,
                         ::testing::Values(VolumeCase{false, 0.0f, 1.0f}, VolumeCase{true, 0.4f, 0.4f},
                                           VolumeCase{true, 0.0f, 0.0f}, VolumeCase{true, 7.0f, 1.0f}));

// ---------------------------------------------------------------- cues and named sounds

TEST_F(SoundManagerTest, CuesAndNamedSoundsPlayOnceAsAskedAndNothingPlaysForAnUnknownNameOrStep)
{
    SoundManager& manager = Manager();
    // Four clips make steps 0 to 3 valid, so 4 is just past the end and -1 just before the start.
    manager.defaultSounds.countdownSound = {"cue", "cue", "cue", "cue"};
    manager.defaultSounds.startRaceSound = "cue";
    manager.additionalGameSounds = {{"Button", "cue"}, {"Audience Noise", "cue"}, {"Button", "music/track0"}};
    eng::AudioSource* effects = manager.audioSource.Get();
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(&effects->object(), &manager.object());

    manager.CountdownStep(3);
    EXPECT_EQ(audio->playingCount(), 1u);
    manager.CountdownStep(4);
    manager.CountdownStep(-1);
    EXPECT_EQ(audio->playingCount(), 1u) << "a step with no clip plays nothing";
    // Two entries share the name and both play, taking the count from 1 to 3. Passing false makes
    // the source fully positional, and true makes it 2D.
    manager.PlaySound("Button", false);
    EXPECT_EQ(audio->playingCount(), 3u) << "both sounds named \"Button\"";
    EXPECT_EQ(effects->spatialBlend, 1.0f);
    manager.PlaySound("Nothing", true);
    EXPECT_EQ(audio->playingCount(), 3u);
    EXPECT_EQ(effects->spatialBlend, 0.0f);
    manager.StartSignal();
    EXPECT_EQ(effects->spatialBlend, 0.0f) << "default sounds are 2D";
    EXPECT_EQ(audio->playingCount(), 4u);

    manager.PlaySoundAtLocation("Audience Noise", {10.0f, 0.0f, 5.0f});
    // One frame is far shorter than the shortest clip, 0.2 s, so the four earlier sounds are still
    // among the five; the newest is last in the list.
    world.Step(1, kFrame);
    const auto playing = audio->PlayingSounds();
    ASSERT_EQ(playing.size(), 5u);
    EXPECT_TRUE(playing.back().spatial);
    EXPECT_EQ(playing.back().position, glm::vec3(10.0f, 0.0f, 5.0f));
}

TEST_F(SoundManagerTest, APositionedClipLivesOnItsOwnObjectForTheClipsLength)
{
    SoundManager& manager = Manager();
    manager.PlayClip("cue", {1.0f, 2.0f, 3.0f}, 0.7f, 4.0f);
    eng::Object* shot = world.Find("One shot audio");
    ASSERT_NE(shot, nullptr);
    // The raw pointer is of no use once the object is destroyed; the handle turns null instead and
    // can still be asked.
    const eng::Handle<eng::Object> handle = shot;
    const auto* source = shot->GetComponent<eng::AudioSource>();
    EXPECT_EQ(source->spatialBlend, 1.0f);
    EXPECT_EQ(source->volume, 0.7f);
    EXPECT_EQ(source->minDistance, 4.0f);
    EXPECT_EQ(shot->transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
    world.Step(27, kFrame);   // 0.45 s of the clip's 0.5 s
    EXPECT_TRUE(handle.Get());
    world.Step(6, kFrame);
    EXPECT_FALSE(handle.Get());
}

// ---------------------------------------------------------------- music

TEST_F(SoundManagerTest, InOrderTheTracksFollowEachOtherAndStartAgainAfterTheLast)
{
    SoundManager& manager = Manager({TrackFiles::Track(0), TrackFiles::Track(1), TrackFiles::Track(2)});
    // One round lasts 0.9 s plus the gap frames, so the fifth start falls a little after 1.1 s,
    // well within these 2 s. Later starts may follow, and only the first five are compared.
    const std::vector<std::string> played = Played(manager, 120);
    const std::vector<std::string> expected{TrackFiles::Track(0), TrackFiles::Track(1), TrackFiles::Track(2),
                                            TrackFiles::Track(0), TrackFiles::Track(1)};
    ASSERT_GE(played.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(played.begin(), played.begin() + 5), expected);
    // With several tracks the source must not loop, or it would never end and make way for the
    // next.
    EXPECT_FALSE(manager.bgmAudio->loop);
    EXPECT_FLOAT_EQ(manager.bgmAudio->volume, 0.25f * 0.3f);
    EXPECT_FLOAT_EQ(manager.bgmAudio->spatialBlend, 0.0f);
    EXPECT_EQ(manager.bgmAudio->object().name(), "Background Music");
}

class RandomMusicTest : public SoundManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomMusicTest, AtRandomNoTrackPlaysTwiceInARowAndEveryTrackComesUp)
{
    std::vector<std::string> tracks;
    // Four entries name only two files, in the order 0, 1, 0, 1, so a clip name does not identify
    // an entry; the test follows lastIndex instead.
    for (int k = 0; k < GetParam(); ++k) tracks.push_back(TrackFiles::Track(k % 2));   // 0.2 s and 0.3 s
    SoundManager& manager = Manager(tracks, PlayMode::Random);
    std::vector<int> order;
    int last = -1;
    for (int f = 0; f < 60 * 12; ++f) {
        world.Step(1, kFrame);
        if (manager.lastIndex != last || order.empty()) {
            ASSERT_NE(manager.lastIndex, last) << "the same track twice in a row";
            order.push_back(manager.lastIndex);
            last = manager.lastIndex;
        }
    }
    // Even at 0.3 s a track, 12 s hold about 40, which leaves room for the frames lost between
    // tracks.
    EXPECT_GT(order.size(), 30u);
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), static_cast<std::size_t>(GetParam()));
}
INSTANTIATE_TEST_SUITE_P(Lists, RandomMusicTest, ::testing::Values(2, 3, 4));

TEST_F(SoundManagerTest, OneTrackLoopsAndAskingForAnotherAtRandomStillEnds)
{
    SoundManager& manager = Manager({TrackFiles::Track(0)}, PlayMode::Random);
    // One second is five times the track's length, so a player still running at the end has gone
    // round.
    world.Step(60, kFrame);
    ASSERT_NE(manager.bgmAudio.Get(), nullptr);
    EXPECT_TRUE(manager.bgmAudio->loop);
    EXPECT_TRUE(manager.bgmAudio->isPlaying());
    EXPECT_EQ(manager.lastIndex, 0);
    // A draw that insisted on a different index would never return with one track; this call has
    // to come back and leave the music running.
    manager.NewRandomTrack();   // there is no other track to draw
    EXPECT_EQ(manager.lastIndex, 0);
    EXPECT_TRUE(manager.bgmAudio->isPlaying());
}

class FailingMusicTest : public SoundManagerTest, public ::testing::WithParamInterface<int> {};

TEST_P(FailingMusicTest, MusicWhoseTracksAllFailToPlayGivesUpOnceItHasTriedAsManyAsThereAre)
{
    eng::log::Capture log;
    std::vector<std::string> missing;
    for (int k = 0; k < GetParam(); ++k) missing.push_back("music/missing_" + std::to_string(k));
    SoundManager& manager = Manager(missing, PlayMode::Random);
    // 30 frames give time to try up to three names, and then to show that the message is not
    // repeated on later frames.
    world.Step(30, kFrame);
    ASSERT_NE(manager.bgmAudio.Get(), nullptr);
    EXPECT_FALSE(manager.bgmAudio->isPlaying());
    int givingUp = 0;
    for (const eng::log::Line& line : log.Lines()) givingUp += line.text.find("No music track") != std::string::npos ? 1 : 0;
    EXPECT_EQ(givingUp, 1);
}
INSTANTIATE_TEST_SUITE_P(Lists, FailingMusicTest, ::testing::Values(1, 2, 3));

struct StartCase {
    MusicStart start;
    bool atFirstFrame, atCountdown, atRaceStart;
};
class MusicStartTest : public SoundManagerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MusicStartTest, TheMusicStartsOnceAtTheMomentItsSettingNames)
{
    const StartCase c = GetParam();
    SoundManager& manager = Manager({TrackFiles::Track(3)}, PlayMode::Order, c.start);
    world.Step(1, kFrame);
    EXPECT_EQ(manager.bgmAudio.Get() != nullptr, c.atFirstFrame);
    manager.CountdownStarting();
    EXPECT_EQ(manager.bgmAudio.Get() != nullptr, c.atFirstFrame || c.atCountdown);
    manager.RaceStarted();
    ASSERT_NE(manager.bgmAudio.Get(), nullptr);
    // By now the music has started in every case, so this further request must not create a second
    // player.
    manager.StartMusic();
    EXPECT_EQ(Count("Background Music"), 1) << "started once";
}
INSTANTIATE_TEST_SUITE_P(Moments, MusicStartTest,
                         ::testing::Values(StartCase{MusicStart::Immediate, true, false, false},
                                           StartCase{MusicStart::BeforeCountdown, false, true, false},
                                           StartCase{MusicStart::AfterCountdown, false, false, true}));

// ---------------------------------------------------------------- a world that is not shown

class UnheardSoundManagerTest : public SoundManagerTest {
protected:
    UnheardSoundManagerTest() : SoundManagerTest(false) {}
};

TEST_F(UnheardSoundManagerTest, WithoutTheUiItAppliesTheVolumeButBuildsAndPlaysNothing)
{
    eng::StoreService::Of(world).SetFloat(keys::MasterVolume, 0.6f);
    // Music, cues and named sounds are all supplied, so the silence checked below comes from the
    // absent UI and not from empty lists.
    SoundManager& manager = Manager({TrackFiles::Track(0)}, PlayMode::Order, MusicStart::Immediate);
    manager.defaultSounds.countdownSound = {"cue", "cue"};
    manager.additionalGameSounds = {{"Button", "cue"}};
    EXPECT_FLOAT_EQ(audio->masterVolume(), 0.6f);
    world.Step(10, kFrame);
    manager.CountdownStep(1);
    manager.PlaySound("Button", true);
    manager.PlayClip("cue", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f);
    manager.StartMusic();
    EXPECT_FALSE(manager.heard());
    EXPECT_FALSE(manager.enabled()) << "no frame updates";
    EXPECT_EQ(manager.audioSource.Get(), nullptr);
    EXPECT_EQ(manager.bgmAudio.Get(), nullptr);
    EXPECT_EQ(manager.object().GetComponent<eng::AudioSource>(), nullptr);
    EXPECT_EQ(world.Find("One shot audio"), nullptr);
    EXPECT_EQ(audio->playingCount(), 0u);
}

} // namespace
