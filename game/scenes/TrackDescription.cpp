/*
 * Turns a track's JSON into a TrackDescription, or into an error that carries the file and line.
 * Parse sets one JsonReader and one Reader over the same document, and Reader's section methods
 * fill the description in place, on top of the defaults its structs start with. A failed check
 * does not end the reading; Parse asks json.ok() once the sections are through and then returns
 * the error in place of the description. Surfaces the file left unnamed are looked up last, once
 * the rest has read well.
 */
#include "game/scenes/TrackDescription.h"

#include "engine/resources/Json.h"
#include "game/vehicle/DRV_GroundMaterials.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

namespace {

constexpr float kMaxCoordinate = 100000.0f;
constexpr float kMaxHeight = 1000.0f;
constexpr float kMaxStripWidth = 100.0f;
// Holds between neighbouring points and also between the last and the first, as the line closes
// into a loop.
constexpr float kMinPointSpacing = 1.0f;
constexpr float kMaxPropSize = 500.0f;   // metres: a grandstand, not a mountain

// Reads the optional number `field`, keeping `value` when absent; a number outside [lo, hi] is
// reported at its line.
void ReadNumber(const eng::JsonObject& object, std::string_view field, float& value, float lo, float hi)
{
    const std::optional<eng::JsonValue> found = object.Find(field);
    if (!found) return;
    const float read = found->AsNumber();
    if (read < lo || read > hi) {
        found->Fail(fmt::format("expected a number from {:g} to {:g} for \"{}\", found {:g}", lo, hi, field, read));
    }
    // Stored even when out of range: the failure noted above already makes Parse return an error,
    // so the number never leaves with a description.
    value = read;
}

// ReadNumber's twin for whole numbers. Both ends are allowed, so "racers" may equal kGridSlots
// exactly.
void ReadInt(const eng::JsonObject& object, std::string_view field, int& value, int lo, int hi)
{
    const std::optional<eng::JsonValue> found = object.Find(field);
    if (!found) return;
    const int read = found->AsInt();
    if (read < lo || read > hi) {
        found->Fail(fmt::format("expected an integer from {} to {} for \"{}\", found {}", lo, hi, field, read));
    }
    value = read;
}

// The methods are const because they write into the caller's structs and note failures through the
// JSON values, not in Reader itself. Checks that build on values read earlier ask reader.ok()
// first, so one bad value does not bring a second complaint about its consequences.
class Reader {
public:
    Reader(eng::JsonReader& json, std::span<const std::string> surfaceNames) : reader(json)
    {
        // These are views, not copies: the caller's strings have to outlive the Reader, which they
        // do inside Parse.
        for (const std::string& name : surfaceNames) surfaces.emplace_back(name);
    }

    void Surface(const eng::JsonObject& object, std::string_view field, std::string& value) const
    {
        const std::optional<eng::JsonValue> found = object.Find(field);
        if (!found) return;
        const std::size_t index = found->AsIndexOf(surfaces);
        // An index at or past the end means no match, and the value the caller passed in stays.
        if (index < surfaces.size()) value = std::string(surfaces[index]);
    }

    // A strip object: both fields are required.
    void Strip(const eng::JsonObject& object, TrackStrip& strip, float maxWidth) const
    {
        // ReadNumber and Surface pass over an absent field in silence, so these two Get calls are
        // what make the fields required.
        object.Get("width");
        object.Get("surface");
        ReadNumber(object, "width", strip.width, 0.0f, maxWidth);
        Surface(object, "surface", strip.surface);
        object.RejectUnknownFields();
    }

    void OptionalStrip(const eng::JsonObject& object, std::string_view field, TrackStrip& strip, float maxWidth) const
    {
        if (!object.Has(field)) return;
        // A strip is replaced as a whole: an object that gives just a width is refused, and does
        // not borrow the surface from the strip it overrides.
        Strip(object.Object(field), strip, maxWidth);
    }

    void Points(const eng::JsonObject& root, TrackDescription& track) const
    {
        const eng::JsonValue list = root.Get("points");
        const std::vector<eng::JsonObject> points = root.Objects("points");
        // Each point starts as a copy of the one before and overwrites what its own object gives.
        // With height 4 on the first point, none on the second and 7 on the third, the second gets
        // 4 and a fourth without a height gets 7. Position is the exception, asked of each point.
        TrackPoint carried;
        carried.runoffLeft = track.scenery.runoffLeft;
        carried.runoffRight = track.scenery.runoffRight;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const eng::JsonObject& p = points[k];
            if (k == 0) {
                // The first point sets what every later one carries on.
                for (const std::string_view field : {"position", "height", "width", "banking", "surface"}) p.Get(field);
            }
            TrackPoint point = carried;
            point.line = p.Line();
            float xz[2] = {0.0f, 0.0f};
            if (p.Get("position").AsNumbers(xz)) {
                point.position = {xz[0], xz[1]};
                for (const float c : xz) {
                    if (c < -kMaxCoordinate || c > kMaxCoordinate) {
                        p.Get("position").Fail(fmt::format("expected coordinates within {:g} m of the origin for \"position\"", kMaxCoordinate));
                    }
                }
            }
            ReadNumber(p, "height", point.height, -kMaxHeight, kMaxHeight);
            ReadNumber(p, "width", point.width, TrackDescription::kMinWidth, TrackDescription::kMaxWidth);
            ReadNumber(p, "banking", point.banking, -TrackDescription::kMaxBanking, TrackDescription::kMaxBanking);
            Surface(p, "surface", point.surface);
            OptionalStrip(p, "runoffLeft", point.runoffLeft, kMaxStripWidth);
            OptionalStrip(p, "runoffRight", point.runoffRight, kMaxStripWidth);
            p.RejectUnknownFields();

            // An unreadable position would leave the previous point's in place and measure 0 m,
            // hence the reader.ok() test. The distance is taken over x and z alone: two points 0.5
            // m apart on the plan are refused even if their heights differ by 10 m.
            if (!track.points.empty() && reader.ok()) {
                const float spacing = eng::Distance(track.points.back().position, point.position);
                if (spacing < kMinPointSpacing) {
                    p.Get("position").Fail(fmt::format(
                        "expected a point at least {:g} m from the previous one, found {:.2f} m", kMinPointSpacing, spacing));
                }
            }
            track.points.push_back(point);
            carried = point;
        }
        if (reader.ok() && points.size() < static_cast<std::size_t>(TrackDescription::kMinPoints)) {
            list.Fail(fmt::format("expected at least {} points for \"points\", found {}", TrackDescription::kMinPoints,
                                  points.size()));
        }
        // The size test keeps front() and back() off an empty list, and keeps a single point from
        // being measured against itself.
        if (reader.ok() && points.size() >= 2 &&
            eng::Distance(track.points.front().position, track.points.back().position) < kMinPointSpacing) {
            // The loop closes by itself: a last point on top of the first would fold the road.
            points.back().Get("position").Fail("expected the last point away from the first: the centre line closes by itself");
        }
    }

    void Scenery(const eng::JsonObject& root, TrackScenery& scenery) const
    {
        // Without the section the TrackScenery defaults stand; Parse checks their surfaces later.
        if (!root.Has("scenery")) return;
        const eng::JsonObject s = root.Object("scenery");
        OptionalStrip(s, "verge", scenery.verge, 20.0f);
        if (s.Has("runoff")) {
            const eng::JsonObject runoff = s.Object("runoff");
            OptionalStrip(runoff, "left", scenery.runoffLeft, kMaxStripWidth);
            OptionalStrip(runoff, "right", scenery.runoffRight, kMaxStripWidth);
            runoff.RejectUnknownFields();
        }
        if (s.Has("kerbs")) {
            const eng::JsonObject kerbs = s.Object("kerbs");
            // Switching kerbs off does not skip their other fields, which are still read and
            // checked.
            scenery.kerbs = kerbs.Bool("enabled", scenery.kerbs);
            ReadNumber(kerbs, "width", scenery.kerbWidth, 0.3f, 5.0f);
            Surface(kerbs, "surface", scenery.kerbSurface);
            ReadNumber(kerbs, "radius", scenery.kerbRadius, 1.0f, 10000.0f);
            kerbs.RejectUnknownFields();
        }
        if (s.Has("barriers")) {
            const eng::JsonObject barriers = s.Object("barriers");
            scenery.barriers = barriers.Bool("enabled", scenery.barriers);
            ReadNumber(barriers, "height", scenery.barrierHeight, 0.2f, 10.0f);
            barriers.RejectUnknownFields();
        }
        for (const eng::JsonObject& p : s.Objects("props", {})) {
            TrackProp prop;
            prop.line = p.Line();
            prop.name = p.String("name");
            p.Get("distance");   // required
            ReadNumber(p, "distance", prop.distance, -kMaxCoordinate, kMaxCoordinate);
            // No fallback is passed here, unlike for the race's enums, so a prop has to name its
            // side.
            prop.side = p.Enum<TrackSide>("side", eng::EnumNames<TrackSide>::names);
            const eng::JsonValue size = p.Get("size");
            prop.size = size.AsVec3();
            const auto isSize = [](float metres) { return metres > 0.0f && metres <= kMaxPropSize; };
            // Zero is refused and kMaxPropSize itself is allowed: 12, 4, 0 fails on its last
            // number, 500, 4, 2 passes.
            if (reader.ok() && !(isSize(prop.size.x) && isSize(prop.size.y) && isSize(prop.size.z))) {
                size.Fail(fmt::format("expected three sizes above 0 and at most {:g} m for \"size\"", kMaxPropSize));
            }
            ReadNumber(p, "gap", prop.gap, 0.0f, 100.0f);
            p.RejectUnknownFields();
            scenery.props.push_back(std::move(prop));
        }
        s.RejectUnknownFields();
    }

    void Race(const eng::JsonObject& root, TrackRace& race) const
    {
        // Read without a Has test, because a track needs its race section while scenery may be
        // left out.
        const eng::JsonObject r = root.Object("race");
        r.Get("laps");
        r.Get("racers");
        ReadInt(r, "laps", race.laps, 1, 1000);
        // The scene builder's Grid() lays out kGridSlots slots, so a larger field would outnumber
        // them.
        ReadInt(r, "racers", race.racers, 1, TrackDescription::kGridSlots);
        // The scene builder spaces the gates evenly between start and finish: 3 on a 4000 m lap
        // stand at 1000, 2000 and 3000 m. With 0 it works out the initial time from the lap's
        // length instead.
        ReadInt(r, "checkpoints", race.checkpoints, 0, 20);
        race.raceType = r.Enum<RaceType>("raceType", eng::EnumNames<RaceType>::names, race.raceType);
        race.aiDifficulty = r.Enum<AiDifficulty>("aiDifficulty", eng::EnumNames<AiDifficulty>::names, race.aiDifficulty);
        ReadNumber(r, "eliminationTime", race.eliminationTime, 1.0f, 3600.0f);

        const eng::JsonValue rewards = r.Get("rewards");
        for (const eng::JsonObject& e : r.Objects("rewards")) {
            RaceRewards reward;
            ReadInt(e, "currency", reward.currency, 0, 100000000);
            reward.vehicleUnlock = e.String("vehicleUnlock", "");
            reward.trackUnlock = e.String("trackUnlock", "");
            e.RejectUnknownFields();
            race.rewards.push_back(std::move(reward));
        }
        if (reader.ok() && race.rewards.empty()) rewards.Fail("expected at least one entry for \"rewards\"");
        Templates(r, "playerCars", race.playerCars);
        Templates(r, "opponentCars", race.opponentCars);
        r.RejectUnknownFields();
    }

private:
    // Keeps the file's order, which matters for "playerCars": the player's choice is stored as an
    // index into that list. Repeated paths are accepted.
    void Templates(const eng::JsonObject& race, std::string_view field, std::vector<std::string>& paths) const
    {
        const eng::JsonValue list = race.Get(field);
        for (const eng::JsonValue& entry : list.AsArray()) {
            std::string path = entry.AsString();
            if (reader.ok() && path.empty()) entry.Fail(fmt::format("expected a template path for \"{}\"", field));
            paths.push_back(std::move(path));
        }
        if (reader.ok() && paths.empty()) list.Fail(fmt::format("expected at least one template for \"{}\"", field));
    }

    eng::JsonReader& reader;
    std::vector<std::string_view> surfaces;
};

} // namespace

eng::Result<TrackDescription> TrackDescription::Parse(std::string_view text, std::string fileName,
                                                      std::span<const std::string> surfaces)
{
    eng::Result<eng::JsonDocument> document = eng::JsonDocument::Parse(text, std::move(fileName));
    if (!document) return document.error();
    return Parse(*document, surfaces);
}

// Scene loading comes in here with a document already parsed; the text overload above only adds
// the JSON parsing.
eng::Result<TrackDescription> TrackDescription::Parse(const eng::JsonDocument& document,
                                                      std::span<const std::string> surfaces)
{
    eng::JsonReader json(document);
    const Reader read(json, surfaces);

    TrackDescription track;
    track.file = document.FileName();
    // "tracks/Coastway.json" gives "Coastway", the same stem TrackNames uses for the scene's name.
    track.name = std::filesystem::path(track.file).stem().string();
    const eng::JsonObject root = json.Root().AsObject();
    // Scenery first: its run-off is what the first point starts with.
    read.Scenery(root, track.scenery);
    read.Points(root, track);
    read.Race(root, track.race);
    // It is given no list of names, so it goes by the fields asked for earlier and has to follow
    // the three sections. A new top-level field must be read above this line.
    root.RejectUnknownFields();
    if (!json.ok()) return json.error();

    // Surfaces the file leaves to their defaults must exist in the ground table too.
    const auto known = [&](const std::string& name) { return std::find(surfaces.begin(), surfaces.end(), name) != surfaces.end(); };
    // Points need no entry: the first must name its surface, which Surface() checks, and later
    // ones carry it on. Their run-off comes from the scenery or is checked in the same way.
    const std::pair<std::string_view, const std::string*> defaults[] = {
        {"verge", &track.scenery.verge.surface},
        {"kerbs", &track.scenery.kerbSurface},
        {"runoff", &track.scenery.runoffLeft.surface},
        {"runoff", &track.scenery.runoffRight.surface},
    };
    for (const auto& [band, surface] : defaults) {
        // Kerbs that are switched off may keep a default surface the ground table lacks; verge and
        // run-off have no such exemption.
        if (!known(*surface) && (band != "kerbs" || track.scenery.kerbs)) {
            // A default has no line of its own in the file, so the error points at the root
            // object.
            return track.ErrorAt(root.Line(), fmt::format("the {} surface \"{}\" is no ground material; set one in \"scenery\"",
                                                          band, *surface));
        }
    }
    return track;
}

// Adds the description's own file name, so a caller supplies just a line, such as the one kept in
// each point and prop.
eng::Error TrackDescription::ErrorAt(int line, std::string what) const
{
    return eng::Error{eng::Error::Kind::Invalid, file, line, std::move(what)};
}

