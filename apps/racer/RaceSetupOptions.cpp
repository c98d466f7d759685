/*
 * Turns the race options of the command line into a HeadlessRaceSetup, or into one refusal on
 * stderr with an exit status. ChooseRaceSetup is the outer step: it calls ToRaceSetup and words
 * whatever SetupProblem comes back, with OptionOf naming the option at fault. ToRaceSetup checks
 * the track, type and difficulty names in that order, then the lap rule, and leaves the remaining
 * checks to ValidateHeadlessRace. The first problem found ends the check, so a command line with
 * two mistakes reports only the earlier one.
 */
#include "RaceSetupOptions.h"

#include "engine/core/PrintableText.h"
#include "engine/resources/Resources.h"
#include "game/common/AiDifficulty.h"
#include "game/common/RaceEnums.h"
#include "game/scenes/TrackBuilder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

namespace racer {
namespace {

// The race types by the names the store and the menu use.
constexpr std::span<const std::string_view> kRaceTypes(eng::EnumNames<RaceType>::names);

// Names from files and options, and messages quoting them, reach the terminal only as printable text.
std::string Printable(std::string_view text) { return eng::PrintableText(text, 80); }
std::string PrintableMessage(std::string_view text) { return eng::PrintableText(text, 2000); }

// An empty list reads "none", so a message ends in "known tracks: none" rather than trailing off
// after the colon.
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + Printable(name);
    return joined.empty() ? "none" : joined;
}

} // namespace

std::string_view OptionOf(std::string_view field)
{
    static constexpr std::pair<std::string_view, std::string_view> kOptions[] = {
        {"track", "--track"},         {"type", "--type"},         {"laps", "--laps"},
        {"opponents", "--opponents"}, {"difficulty", "--difficulty"}, {"vehicle", "--vehicle"},
        {"playerName", "--player-name"}, {"timeLimit", "--time-limit"},
    };
    for (const auto& [name, option] : kOptions) {
        if (name == field) return option;
    }
    // A field outside the table comes back as it went in. That view points at the caller's text,
    // not at a literal, so it must not outlive `field`.
    return field;
}

std::optional<SetupProblem> ToRaceSetup(const eng::Resources& resources, const RaceSetupOptions& options,
                                        HeadlessRaceSetup& setup)
{
    const std::vector<std::string> tracks = TrackNames(resources);
    // The empty field makes ChooseRaceSetup print this without an option in front; the message
    // names --track itself.
    if (options.track.empty()) return SetupProblem{"", "choose a track with --track NAME, or list them with --list-tracks"};
    if (std::find(tracks.begin(), tracks.end(), options.track) == tracks.end()) {
        return SetupProblem{"track", fmt::format("unknown track \"{}\"; known tracks: {}", Printable(options.track), JoinNames(tracks))};
    }
    const auto type = std::find(kRaceTypes.begin(), kRaceTypes.end(), options.type);
    if (type == kRaceTypes.end()) {
        return SetupProblem{"type", fmt::format("unknown race type \"{}\"; known types: Circuit, LapKnockout, "
                                                "Elimination, Checkpoints",
                                                Printable(options.type))};
    }
    const std::optional<AiDifficulty> difficulty = AiDifficultyFromText(options.difficulty);
    if (!difficulty) {
        return SetupProblem{"difficulty", fmt::format("unknown difficulty \"{}\"; known difficulties: Easy, Medium, Hard",
                                                      Printable(options.difficulty))};
    }

    // `setup` is first written here, after the three names have passed. A later refusal leaves it
    // partly filled, so use it only when nothing is returned.
    setup.track = options.track;
    // The position in the name list becomes the enum value, which holds only while the names stand
    // in enumerator order, counted from zero.
    setup.type = static_cast<RaceType>(type - kRaceTypes.begin());
    setup.opponents = options.opponents;
    setup.laps = options.laps.value_or(3);
    if (setup.type == RaceType::LapKnockout) {
        // One racer drops out per lap, so the opponents set the laps; asking for others cannot be honoured.
        if (options.laps && *options.laps != options.opponents) {
            return SetupProblem{"laps", fmt::format("a LapKnockout runs one lap per opponent, so with {} opponent{} "
                                                    "it must be {} (or left out), not {}",
                                                    options.opponents, options.opponents == 1 ? "" : "s",
                                                    options.opponents, *options.laps)};
        }
        // With --opponents 5 and no --laps, the default of 3 set above becomes 5. With --laps 4
        // the check above has already refused.
        setup.laps = options.opponents;
    }
    setup.difficulty = *difficulty;
    setup.vehicle = options.vehicle;
    setup.playerName = options.playerName;
    setup.seed = options.seed;
    setup.timeLimit = options.timeLimit;
    // Opponents, vehicle and time limit were copied without a range check here; what this call
    // reports is passed on unchanged.
    return ValidateHeadlessRace(resources, setup);
}

std::optional<HeadlessRaceSetup> ChooseRaceSetup(const eng::Resources& resources, const RaceSetupOptions& options,
                                                 std::string_view command, int& status)
{
    HeadlessRaceSetup setup;
    const std::optional<SetupProblem> problem = ToRaceSetup(resources, options, setup);
    // On success `status` keeps the caller's value; it is written only together with an empty
    // result.
    if (!problem) return setup;
    const bool isOption = !problem->field.empty();
    const std::string message =
        isOption ? fmt::format("{}: {}", OptionOf(problem->field), PrintableMessage(problem->what)) : PrintableMessage(problem->what);
    // A string_view need not end in a null, so its length is passed as the precision, which printf
    // takes as an int.
    std::fprintf(stderr, "racer %.*s: %s\n", static_cast<int>(command.size()), command.data(), message.c_str());
    // A missing --track is a bad argument too, though no option is at fault.
    status = isOption || options.track.empty() ? 2 : 1;
    return std::nullopt;
}

} // namespace racer
