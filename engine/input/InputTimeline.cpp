/*
 * Converts recorded input between InputTimeline frames and JSON text. Reading goes from Load to
 * Parse, which checks the document's shape and hands each event to an EventReader; writing goes
 * from Save to ToJson, which uses EventToJson. Both directions share one table of type names, so a
 * new event type needs an entry there and a case in both switches. The reader keeps its first
 * problem and carries on with placeholder values, so Parse has to look at that problem before it
 * accepts a frame.
 */
#include "engine/input/InputTimeline.h"

#include "engine/resources/Json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <utility>

namespace eng {

namespace {

using nlohmann::json;
using Type = InputEvent::Type;

// These names are the file format: renaming one makes existing timelines unreadable. The count has
// to match the entries, since a larger one would add a blank entry that an empty type name
// matches.
constexpr std::array<std::pair<Type, std::string_view>, 17> kTypeNames = {{
    {Type::KeyDown, "keyDown"}, {Type::KeyUp, "keyUp"}, {Type::MouseMove, "mouseMove"},
    {Type::MouseDown, "mouseDown"}, {Type::MouseUp, "mouseUp"}, {Type::MouseWheel, "wheel"},
    {Type::FingerDown, "fingerDown"}, {Type::FingerMove, "fingerMove"}, {Type::FingerUp, "fingerUp"},
    {Type::PadAdded, "padAdded"}, {Type::PadRemoved, "padRemoved"}, {Type::PadButtonDown, "padDown"},
    {Type::PadButtonUp, "padUp"}, {Type::PadAxisMotion, "padAxis"}, {Type::Acceleration, "accel"},
    {Type::Text, "text"}, {Type::ScreenSize, "screen"},
}};

// The "?" for a type missing from the table is a name that EventReader refuses.
std::string_view TypeName(Type type)
{
    for (const auto& [t, name] : kTypeNames) {
        if (t == type) return name;
    }
    return "?";
}

// Writes just the fields that the event's type uses, and EventReader::Read expects the same ones;
// change the two together.
json EventToJson(const InputEvent& e)
{
    json out;
    out["type"] = TypeName(e.type);
    auto position = [&] {
        out["x"] = e.position.x;
        out["y"] = e.position.y;
    };
    switch (e.type) {
    case Type::KeyDown:
    case Type::KeyUp: out["key"] = KeyName(e.key); break;
    case Type::MouseMove:
    case Type::ScreenSize: position(); break;
    case Type::MouseDown:
    case Type::MouseUp: out["button"] = e.index; position(); break;
    case Type::MouseWheel: out["value"] = e.value; break;
    case Type::FingerDown:
    case Type::FingerMove:
    case Type::FingerUp: out["finger"] = e.index; position(); break;
    case Type::PadAdded:
    case Type::PadRemoved: out["pad"] = e.pad; break;
    case Type::PadButtonDown:
    case Type::PadButtonUp:
        out["pad"] = e.pad;
        // Buttons and axes are stored by name, so a file does not depend on the enums' numbers.
        out["button"] = PadButtonName(static_cast<PadButton>(e.index));
        break;
    case Type::PadAxisMotion:
        out["pad"] = e.pad;
        out["axis"] = PadAxisName(static_cast<PadAxis>(e.index));
        out["value"] = e.value;
        break;
    case Type::Acceleration:
        out["x"] = e.vector.x;
        out["y"] = e.vector.y;
        out["z"] = e.vector.z;
        break;
    case Type::Text: out["text"] = e.text; break;
    }
    return out;
}

// Reads events without exceptions or a result per field: a bad field records a problem and yields
// a zero or empty value. Results may be used only while `problem` is empty. It keeps a reference
// to the document, which must outlive it.
class EventReader {
public:
    explicit EventReader(const JsonDocument& document) : doc(document) {}
    std::optional<Error> problem;

    void Fail(const json& node, std::string what)
    {
        // The first problem wins, since later ones are often consequences of it.
        if (!problem) problem = doc.ErrorAt(node, std::move(what));
    }

    float Number(const json& node, const char* field)
    {
        auto it = node.find(field);
        if (it == node.end() || !it->is_number()) {
            // Points at the value when it has the wrong type, and at the enclosing object when the
            // field is missing and has no place of its own.
            Fail(it == node.end() ? node : *it, fmt::format("expected a number for \"{}\"", field));
            return 0.0f;
        }
        const float value = it->get<float>();
        // A number such as 1e39 is valid JSON but too large for a float, where it turns infinite.
        if (!std::isfinite(value)) Fail(*it, fmt::format("\"{}\" is not a finite number", field));
        return value;
    }

    // Refuses 3.0 as well as 3.5, since JSON numbers with a fraction part are not stored as
    // integers.
    int Integer(const json& node, const char* field)
    {
        auto it = node.find(field);
        if (it == node.end() || !it->is_number_integer()) {
            Fail(it == node.end() ? node : *it, fmt::format("expected a whole number for \"{}\"", field));
            return 0;
        }
        return it->get<int>();
    }

    std::string Text(const json& node, const char* field)
    {
        auto it = node.find(field);
        if (it == node.end() || !it->is_string()) {
            Fail(it == node.end() ? node : *it, fmt::format("expected a string for \"{}\"", field));
            return {};
        }
        return it->get<std::string>();
    }

    // Returns an event even on failure, possibly half filled; the caller checks `problem`.
    InputEvent Read(const json& node)
    {
        InputEvent e;
        if (!node.is_object()) {
            Fail(node, "expected an event object");
            return e;
        }
        const std::string type = Text(node, "type");
        bool known = false;
        for (const auto& [t, name] : kTypeNames) {
            if (name == type) {
                e.type = t;
                known = true;
            }
        }
        // Stops here because `e.type` still holds its default, and the switch would ask for the
        // fields of the wrong type.
        if (!known) {
            Fail(node, fmt::format("unknown event type \"{}\"", type));
            return e;
        }
        // Braces evaluate left to right, so a fault in x is reported before one in y.
        auto position = [&] { e.position = {Number(node, "x"), Number(node, "y")}; };
        switch (e.type) {
        case Type::KeyDown:
        case Type::KeyUp: {
            const std::string name = Text(node, "key");
            if (auto key = KeyFromName(name)) e.key = *key;
            else Fail(node, fmt::format("unknown key \"{}\"", name));
            break;
        }
        case Type::MouseMove:
        case Type::ScreenSize: position(); break;
        case Type::MouseDown:
        case Type::MouseUp:
            e.index = Integer(node, "button");
            // The same 0..4 that HandleEvent produces for SDL's five mouse buttons.
            if (e.index < 0 || e.index > 4) Fail(node, "mouse button should be 0..4");
            position();
            break;
        case Type::MouseWheel: e.value = Number(node, "value"); break;
        case Type::FingerDown:
        case Type::FingerMove:
        case Type::FingerUp: e.index = Integer(node, "finger"); position(); break;
        case Type::PadAdded:
        case Type::PadRemoved: e.pad = Integer(node, "pad"); break;
        case Type::PadButtonDown:
        case Type::PadButtonUp: {
            e.pad = Integer(node, "pad");
            const std::string name = Text(node, "button");
            if (auto button = PadButtonFromName(name)) e.index = static_cast<int>(*button);
            else Fail(node, fmt::format("unknown gamepad button \"{}\"", name));
            break;
        }
        case Type::PadAxisMotion: {
            e.pad = Integer(node, "pad");
            const std::string name = Text(node, "axis");
            if (auto axis = PadAxisFromName(name)) e.index = static_cast<int>(*axis);
            else Fail(node, fmt::format("unknown gamepad axis \"{}\"", name));
            e.value = Number(node, "value");
            break;
        }
        case Type::Acceleration: e.vector = {Number(node, "x"), Number(node, "y"), Number(node, "z")}; break;
        case Type::Text: e.text = Text(node, "text"); break;
        }
        return e;
    }

private:
    const JsonDocument& doc;
};

} // namespace

// Checks the outer shape first, then builds the frames in order, returning at the first fault.
// Repeated frames are expanded here, so playback sees one entry per frame.
Result<InputTimeline> InputTimeline::Parse(std::string_view text, const std::string& fileName)
{
    auto parsed = JsonDocument::Parse(text, fileName);
    if (!parsed) return parsed.error();
    const JsonDocument& doc = *parsed;
    const json& root = doc.Root();
    if (!root.is_object()) return doc.ErrorAt(root, "expected an input timeline object with \"frames\"");
    auto frames = root.find("frames");
    if (frames == root.end() || !frames->is_array()) return doc.ErrorAt(root, "expected a list of \"frames\"");
    // A file without a version is accepted; one that has it must say the number 1.
    if (auto version = root.find("version"); version != root.end() && *version != 1) {
        return doc.ErrorAt(*version, "unsupported timeline version (this build reads version 1)");
    }

    constexpr long kMostFrames = 10'000'000;   // about two days at 60 frames a second
    EventReader reader(doc);
    InputTimeline timeline;
    long total = 0;
    for (const json& node : *frames) {
        if (!node.is_object()) return doc.ErrorAt(node, "expected a frame object with \"dt\"");
        Frame frame;
        frame.dt = reader.Number(node, "dt");
        // Skipped once a problem is recorded, so the more exact message about the number is the
        // one returned. The range also holds for repeated frames, which copy this `dt`.
        if (!reader.problem && !(frame.dt >= 0.0f && frame.dt <= 10.0f)) {
            return doc.ErrorAt(node, "a frame's \"dt\" should be 0 to 10 seconds");
        }
        int repeat = 1;
        if (node.contains("repeat")) repeat = reader.Integer(node, "repeat");
        if (repeat < 1) return doc.ErrorAt(node, "\"repeat\" should be at least 1");
        total += repeat;
        // Tested before the copies are made, so a huge repeat is refused without taking the memory
        // for it.
        if (total > kMostFrames) return doc.ErrorAt(node, "the timeline is longer than 10 million frames");
        if (auto events = node.find("events"); events != node.end()) {
            if (!events->is_array()) return doc.ErrorAt(*events, "\"events\" should be a list");
            for (const json& e : *events) frame.events.push_back(reader.Read(e));
        }
        // Checked once per frame, before the frame is stored, so placeholder values never reach
        // the timeline.
        if (reader.problem) return *reader.problem;
        timeline.frames.push_back(std::move(frame));
        // The frame itself is already in, so the loop starts at 1: a repeat of 30 adds 29 quiet
        // copies with the same `dt`.
        for (int i = 1; i < repeat; ++i) timeline.frames.push_back(Frame{timeline.frames.back().dt, {}});
    }
    return timeline;
}

Result<InputTimeline> InputTimeline::Load(const std::filesystem::path& path)
{
    // Binary mode hands the parser the file's bytes without line-ending translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) return Error{Error::Kind::Missing, path.string(), 0, "cannot open the input timeline"};
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path.string());
}

std::string InputTimeline::ToJson() const
{
    // One line per frame keeps long recordings readable and diffable; runs of quiet frames of
    // the same length fold into one with a repeat count.
    std::string out = "{ \"format\": \"racer-input\", \"version\": 1,\n  \"frames\": [";
    bool first = true;
    // No step in the header: `i` jumps to `next`, past the frames just written.
    for (std::size_t i = 0; i < frames.size();) {
        json frame;
        // Held as a double, which represents every float exactly, so the length comes back
        // unchanged on reading.
        frame["dt"] = frames[i].dt;
        std::size_t next = i + 1;
        // Only frames without events fold, and only when their lengths are exactly equal. If
        // frames 0 to 29 are quiet and alike and frame 30 has a key press, `next` stops at 30,
        // "repeat" is 30 and frame 30 gets its own line.
        if (frames[i].events.empty()) {
            while (next < frames.size() && frames[next].events.empty() && frames[next].dt == frames[i].dt) ++next;
            if (next - i > 1) frame["repeat"] = next - i;
        } else {
            json events = json::array();
            for (const InputEvent& e : frames[i].events) events.push_back(EventToJson(e));
            frame["events"] = std::move(events);
        }
        out += first ? "\n    " : ",\n    ";
        // An indent of -1 keeps the frame on one line. Typed text may hold invalid UTF-8, on which
        // dump would throw by default; the replace handler writes a substitute character instead.
        out += frame.dump(-1, ' ', false, json::error_handler_t::replace);
        first = false;
        i = next;
    }
    out += "\n  ]\n}\n";
    return out;
}

Status InputTimeline::Save(const std::filesystem::path& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return Error{Error::Kind::Io, path.string(), 0, "cannot write the input timeline"};
    file << ToJson();
    // Pushes buffered bytes out before the check below, so a full disk shows up as an error
    // instead of being lost when the file closes.
    file.flush();
    if (!file) return Error{Error::Kind::Io, path.string(), 0, "writing the input timeline failed"};
    return {};
}

} // namespace eng
