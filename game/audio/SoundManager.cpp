/*
 * Plays a scene's effects through one source on the manager's object, its music through a second
 * source, and positioned clips through temporary objects. OnCreate decides once whether the scene
 * is heard; if not, the component disables itself and the play methods return early. The race's
 * cues lead to PlayDefaultSound or StartMusic, with musicStart choosing whether Start,
 * CountdownStarting or RaceStarted begins the music. From then on Update polls the music player
 * and picks another track once it falls silent.
 */
#include "game/audio/SoundManager.h"

#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/resources/JsonFields.h"
#include "engine/resources/ResourceCache.h"
#include "engine/ui/Ui.h"
#include "game/audio/SoundTriggerScript.h"
#include "game/vehicle/DRV_CarControllerV3.h"
#include "game/vehicle/DRV_CarSounds.h"
#include "game/vehicle/DRV_VehicleSoundService.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::string_view kBackgroundMusic = "Background Music";
constexpr std::string_view kOneShotAudio = "One shot audio";

} // namespace

void SoundManager::DefaultSounds::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "countdownSound", countdownSound);
    eng::Field(v, "startRaceSound", startRaceSound);
    eng::Field(v, "checkpointSound", checkpointSound);
    eng::Field(v, "speedTrapSound", speedTrapSound);
}

void SoundManager::AdditionalGameSounds::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "soundName", soundName);
    eng::Field(v, "sound", sound);
}

// Load fills the manager through these fields, so the names here have to match the keys in the
// sounds file.
void SoundManager::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "defaultSounds", defaultSounds);
    eng::Field(v, "additionalGameSounds", additionalGameSounds);
    eng::Field(v, "musicStart", musicStart);
    eng::Field(v, "playMode", playMode);
    eng::Field(v, "musicVolume", musicVolume, eng::Limits{0, 1});
    eng::Field(v, "backgroundMusic", backgroundMusic);
}

// Has to run before Start when the file asks for Immediate music: Start is the one place that
// honours that setting, and with an empty track list StartMusic does nothing.
void SoundManager::Load(std::string_view path)
{
    const eng::Resources* resources = eng::ResourceCache::Of(world()).resources();
    if (!resources) {
        eng::log::Error("\"{}\" could not be read: no game resources are set; the scene plays without its sounds", path);
        return;
    }
    if (const eng::Status read = eng::ReadJsonResource(*resources, path, *this); !read) {
        eng::log::Error("The scene's sounds could not be read ({}); it plays without them", read.error().ToString());
    }
}

// ---------------------------------------------------------------- lifecycle

void SoundManager::OnCreate()
{
    instance = this;
    current = this;
    SetVolume();
    // Decided here and not looked at again, so both services must be in the world before the
    // manager is created.
    audible = world().GetSubsystem<eng::Ui>() != nullptr && world().GetSubsystem<eng::Audio>() != nullptr;
    if (!audible) {
        // Nothing to play to: no frame of the scene pays for music it would not hear.
        SetEnabled(false);
        return;
    }
    eng::AudioSource* own = GetComponent<eng::AudioSource>();
    audioSource = own ? own : &object().AddComponent<eng::AudioSource>();
    // The scene is heard, so its vehicles are too, those already here and those to come.
    if (!world().GetSubsystem<DRV_VehicleSoundService>()) world().AddSubsystem<DRV_VehicleSoundService>();
    // Covers the cars that already exist; later ones are left to the service added above.
    for (DRV_CarControllerV3* car : world().FindObjectsOfType<DRV_CarControllerV3>()) DRV_CarSounds::Attach(*car);
}

void SoundManager::Start()
{
    // The scene is complete by now: its grandstands get their crowds.
    SoundTriggerScript::SeatAudiences(world());
    if (musicStart == MusicStart::Immediate) StartMusic();
}

void SoundManager::OnDestroy()
{
    // Cleared only while they still point here: if another manager was created before this one
    // goes, the pointers are already its own and must survive.
    if (instance == this) instance = nullptr;
    if (current == this) current = nullptr;
}

// ---------------------------------------------------------------- volume and effects

void SoundManager::SetVolume() { ApplyStoredVolume(world()); }

// The common gate for effects: null both in an unheard scene and when the source no longer exists,
// so callers need a single check.
eng::AudioSource* SoundManager::EffectsSource() { return audible ? audioSource.Get() : nullptr; }

void SoundManager::PlayDefaultSound(std::string_view clip)
{
    eng::AudioSource* source = EffectsSource();
    if (!source || clip.empty()) return;
    // The source is shared with PlaySound, which may have left it 3D, so the blend is set before
    // each play.
    source->spatialBlend = 0.0f;
    source->PlayOneShot(clip);
}

void SoundManager::PlaySound(std::string_view name, bool sound2D)
{
    eng::AudioSource* source = EffectsSource();
    if (!source) return;
    source->spatialBlend = sound2D ? 0.0f : 1.0f;
    for (const AdditionalGameSounds& entry : additionalGameSounds) {
        // No break after a match: entries sharing a name sound together, which lets one name stand
        // for several layered clips.
        if (entry.soundName == name) source->PlayOneShot(entry.sound);
    }
}

void SoundManager::PlaySoundAtLocation(std::string_view name, glm::vec3 location)
{
    eng::AudioSource* source = EffectsSource();
    eng::Audio* audio = world().GetSubsystem<eng::Audio>();
    if (!source || !audio) return;
    source->spatialBlend = 1.0f;
    for (const AdditionalGameSounds& entry : additionalGameSounds) {
        if (entry.soundName == name) audio->PlayClipAtPoint(entry.sound, location);
    }
}

void SoundManager::PlayClip(std::string_view clip, glm::vec3 position, float volume, float minDistance)
{
    if (!audible) return;
    eng::Object& shot = world().CreateObject(kOneShotAudio);
    shot.transform().SetPosition(position);
    auto& source = shot.AddComponent<eng::AudioSource>();
    source.clip = clip;
    source.spatialBlend = 1.0f;
    source.volume = volume;
    source.minDistance = minDistance;
    // Keeps the range valid when the caller's minDistance exceeds the source's preset maxDistance.
    source.maxDistance = std::max(source.maxDistance, minDistance);
    source.Play();
    const auto loaded = source.LoadedClip();
    // The object outlives the call by the clip's length; a clip that did not load has no length,
    // so its object goes with no delay.
    world().Destroy(shot, loaded ? loaded->length() : 0.0f);
}

// ---------------------------------------------------------------- the race's cues

void SoundManager::CountdownStarting()
{
    if (musicStart == MusicStart::BeforeCountdown) StartMusic();
}

void SoundManager::CountdownStep(int step)
{
    const std::vector<std::string>& clips = defaultSounds.countdownSound;
    // The sign is tested before the cast, since a negative step would turn into a huge index. With
    // four clips, steps 0 to 3 play and step 4 is silent.
    if (step >= 0 && static_cast<std::size_t>(step) < clips.size()) PlayDefaultSound(clips[static_cast<std::size_t>(step)]);
}

void SoundManager::StartSignal() { PlayDefaultSound(defaultSounds.startRaceSound); }

void SoundManager::RaceStarted()
{
    if (musicStart == MusicStart::AfterCountdown) StartMusic();
}

void SoundManager::CheckpointPassed() { PlayDefaultSound(defaultSounds.checkpointSound); }

// ---------------------------------------------------------------- music

void SoundManager::StartMusic()
{
    // The live music player is the once-only guard, and the check for an empty list keeps the
    // track draw below from getting an empty range.
    if (!audible || backgroundMusic.empty() || bgmAudio.Get()) return;
    // Seeded from the clock when the music starts, so races open on different tracks; a
    // headless clock is virtual, which keeps tests reproducible.
    random.Seed(std::bit_cast<std::uint64_t>(world().time().realtimeSinceStartup()) ^ world().time().frameCount());
    eng::Object& player = world().CreateObject(kBackgroundMusic);
    auto& source = player.AddComponent<eng::AudioSource>();
    // A lone track repeats inside the source. With more tracks looping must stay off, or the
    // player would never fall silent and Update would never advance.
    source.loop = backgroundMusic.size() == 1;
    source.spatialBlend = 0.0f;
    // At the default musicVolume of 0.25 the source plays at 0.25 * 0.3 = 0.075.
    source.volume = musicVolume * kMusicShare;
    bgmAudio = &source;
    const int count = static_cast<int>(backgroundMusic.size());
    // In Order mode the first track is 0, which matches the initial trackIndex, so Update goes on
    // with track 1.
    PlayMusicTrack(playMode == PlayMode::Random ? random.Range(0, count) : 0);
}

void SoundManager::PlayMusicTrack(int index)
{
    eng::AudioSource* player = bgmAudio.Get();
    if (!player || index < 0 || static_cast<std::size_t>(index) >= backgroundMusic.size()) return;
    player->clip = backgroundMusic[static_cast<std::size_t>(index)];
    player->Play();
    // Recorded even if the track fails to start, so the next random pick moves away from it.
    lastIndex = index;
    failedStarts = player->isPlaying() ? 0 : failedStarts + 1;
    // Equality logs the error once: Update stops trying at this count. With three tracks that all
    // fail, StartMusic makes the first attempt and the next two updates make the others.
    if (failedStarts == static_cast<int>(backgroundMusic.size())) {
        eng::log::Error("No music track of the scene plays; the music stops");
    }
}

void SoundManager::NewRandomTrack()
{
    const int count = static_cast<int>(backgroundMusic.size());
    if (count < 2) {
        // Nothing else to choose: drawing until the pick differs would never end.
        PlayMusicTrack(0);
        return;
    }
    // Uniform over every track but the last one, in one draw.
    int pick = random.Range(0, count - 1);
    // Shifts the draw past the last track. With four tracks and lastIndex 1, draws 0, 1 and 2
    // become tracks 0, 2 and 3.
    if (pick >= lastIndex) ++pick;
    PlayMusicTrack(pick);
}

void SoundManager::Update()
{
    eng::AudioSource* player = bgmAudio.Get();
    if (!player) return;
    const int count = static_cast<int>(backgroundMusic.size());
    if (!player->isPlaying() && count > 0 && failedStarts < count) {
        if (playMode == PlayMode::Random) {
            NewRandomTrack();
        } else {
            // Wraps to the first track after the last: with three tracks the order is 0, 1, 2, 0.
            trackIndex = trackIndex + 1 >= count ? 0 : trackIndex + 1;
            PlayMusicTrack(trackIndex);
        }
    }
    // Reapplied every frame so that a change to musicVolume is heard in the track already playing.
    player->volume = musicVolume * kMusicShare;
}
