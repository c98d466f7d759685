/*
 * Reads the JSON input map into axis and button definitions and finds them by name. Parse checks
 * the document's outer shape, lets a MapReader convert each entry, and returns either the first
 * problem or a map with both lists sorted by name. The lookups are binary searches that depend on
 * this sorting. LoadOrDefault falls back to the embedded map when a file is absent or does not
 * parse, so its callers get a map in either case.
 */
#include "engine/input/InputMap.h"

#include "engine/core/Log.h"
#include "engine/resources/Json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace eng {

namespace {

// The shipped map, embedded at build time from assets/input/InputMap.json.
constexpr const char* kDefaultMapJson =
#include "engine/input/DefaultInputMap.inc"
    ;

using nlohmann::json;

// Reads one map file, keeping the first problem met with the line it came from.
class MapReader {
public:
    explicit MapReader(const JsonDocument& document) : doc(document) {}

    // Stays empty as long as everything read was valid; Parse checks it once at the end.
    std::optional<Error> problem;

    // Later problems are dropped, so callers can carry on with a fallback value after failing and
    // the first report still stands.
    void Fail(const json& node, std::string what)
    {
        if (!problem) problem = doc.ErrorAt(node, std::move(what));
    }

    // A missing field quietly gives the fallback, while a field of the wrong type also records a
    // problem.
    float Number(const json& owner, const char* field, float fallback)
    {
        auto it = owner.find(field);
        if (it == owner.end()) return fallback;
        if (!it->is_number()) {
            Fail(*it, fmt::format("expected a number for \"{}\"", field));
            return fallback;
        }
        return it->get<float>();
    }

    bool Flag(const json& owner, const char* field)
    {
        auto it = owner.find(field);
        if (it == owner.end()) return false;
        if (!it->is_boolean()) {
            Fail(*it, fmt::format("expected true or false for \"{}\"", field));
            return false;
        }
        return it->get<bool>();
    }

    // Converts a list of names with a lookup that returns an optional. A missing field gives an
    // empty list; a bad entry is reported and skipped while the rest are still read.
    template <typename T, typename Lookup>
    std::vector<T> Names(const json& owner, const char* field, Lookup lookup, const char* kind)
    {
        std::vector<T> out;
        auto it = owner.find(field);
        if (it == owner.end()) return out;
        if (!it->is_array()) {
            Fail(*it, fmt::format("expected a list of {} names for \"{}\"", kind, field));
            return out;
        }
        for (const auto& entry : *it) {
            if (!entry.is_string()) {
                Fail(entry, fmt::format("expected a {} name in \"{}\"", kind, field));
                continue;
            }
            if (auto value = lookup(entry.get<std::string>())) {
                out.push_back(*value);
            } else {
                Fail(entry, fmt::format("unknown {} \"{}\" in \"{}\"", kind, entry.get<std::string>(), field));
            }
        }
        return out;
    }

    // Returns whatever could be read even after a failure. That is harmless because Parse discards
    // the whole map once a problem is recorded.
    InputMap::Axis ReadAxis(const std::string& name, const json& node)
    {
        InputMap::Axis axis;
        axis.name = name;
        if (!node.is_object()) {
            Fail(node, fmt::format("axis \"{}\" should be an object", name));
            return axis;
        }
        axis.positive = Names<Key>(node, "positive", KeyFromName, "key");
        axis.negative = Names<Key>(node, "negative", KeyFromName, "key");
        axis.padPositive = Names<PadButton>(node, "padPositive", PadButtonFromName, "gamepad button");
        axis.padNegative = Names<PadButton>(node, "padNegative", PadButtonFromName, "gamepad button");
        if (auto it = node.find("padAxes"); it != node.end()) {
            if (!it->is_array()) {
                Fail(*it, "expected a list of { \"axis\": NAME, \"scale\": NUMBER } for \"padAxes\"");
            } else {
                for (const auto& entry : *it) {
                    // Only an object is searched for the key; any other entry gets the end
                    // iterator, and the check below then rejects it before the iterator is read.
                    auto axisName = entry.is_object() ? entry.find("axis") : entry.end();
                    if (!entry.is_object() || axisName == entry.end() || !axisName->is_string()) {
                        Fail(entry, "expected { \"axis\": NAME } in \"padAxes\"");
                        continue;
                    }
                    auto padAxis = PadAxisFromName(axisName->get<std::string>());
                    if (!padAxis) {
                        Fail(*axisName, fmt::format("unknown gamepad axis \"{}\"", axisName->get<std::string>()));
                        continue;
                    }
                    // This scale belongs to the one pad axis and defaults to 1; the axis's own
                    // scale, read further down, applies to the mouse.
                    axis.padAxes.push_back({*padAxis, Number(entry, "scale", 1.0f)});
                }
            }
        }
        if (auto it = node.find("mouse"); it != node.end()) {
            const std::string which = it->is_string() ? it->get<std::string>() : std::string();
            if (which == "X") axis.mouse = InputMap::MouseAxis::X;
            else if (which == "Y") axis.mouse = InputMap::MouseAxis::Y;
            else if (which == "Wheel") axis.mouse = InputMap::MouseAxis::Wheel;
            else Fail(*it, "expected \"X\", \"Y\" or \"Wheel\" for \"mouse\"");
        }
        axis.scale = Number(node, "scale", 1.0f);
        // Negative rates become 0, which Input::UpdateNamed takes as "jump to the target without
        // smoothing".
        axis.sensitivity = std::max(0.0f, Number(node, "sensitivity", 0.0f));
        axis.gravity = std::max(0.0f, Number(node, "gravity", 0.0f));
        axis.snap = Flag(node, "snap");
        // The upper limit keeps the divisor 1 - deadZone in Input's dead zone formula at 0.01 or
        // more.
        axis.deadZone = std::clamp(Number(node, "deadZone", 0.0f), 0.0f, 0.99f);
        return axis;
    }

    InputMap::Button ReadButton(const std::string& name, const json& node)
    {
        InputMap::Button button;
        button.name = name;
        if (!node.is_object()) {
            Fail(node, fmt::format("button \"{}\" should be an object", name));
            return button;
        }
        button.keys = Names<Key>(node, "keys", KeyFromName, "key");
        button.padButtons = Names<PadButton>(node, "pad", PadButtonFromName, "gamepad button");
        button.touch = Flag(node, "touch");
        if (auto it = node.find("mouse"); it != node.end()) {
            if (!it->is_array()) {
                Fail(*it, "expected a list of mouse button numbers for \"mouse\"");
            } else {
                for (const auto& entry : *it) {
                    // The integer test comes first, so a value such as 2.0 is refused. The range
                    // 0..4 matches Input::kMouseButtons, and the two have to change together.
                    if (entry.is_number_integer() && entry.get<int>() >= 0 && entry.get<int>() < 5) {
                        button.mouseButtons.push_back(entry.get<int>());
                    } else {
                        Fail(entry, "expected a mouse button number 0..4");
                    }
                }
            }
        }
        return button;
    }

private:
    // Held by reference, so the document must outlive the reader.
    const JsonDocument& doc;
};

// The list must be sorted by name. The search stops at the first name not less than the one
// wanted, which may be a different one: looking for "Horizontal" among "Fire" and "Jump" lands on
// "Jump", so the name is compared again before it counts as found.
template <typename T>
const T* FindNamed(const std::vector<T>& list, std::string_view name)
{
    auto it = std::lower_bound(list.begin(), list.end(), name, [](const T& e, std::string_view n) { return e.name < n; });
    return it != list.end() && it->name == name ? &*it : nullptr;
}

} // namespace

const InputMap::Axis* InputMap::FindAxis(std::string_view name) const { return FindNamed(axes, name); }
const InputMap::Button* InputMap::FindButton(std::string_view name) const { return FindNamed(buttons, name); }

// The distance from the start of the list is the index, or -1 for an unknown name. Input uses the
// same number for its axisStates, so the list must not be reordered after SetMap.
int InputMap::AxisIndex(std::string_view name) const
{
    const Axis* axis = FindAxis(name);
    return axis ? static_cast<int>(axis - axes.data()) : -1;
}

int InputMap::ButtonIndex(std::string_view name) const
{
    const Button* button = FindButton(name);
    return button ? static_cast<int>(button - buttons.data()) : -1;
}

// Both sections are optional, and an empty object gives an empty map. A section of the wrong type
// ends the parse at once, while problems inside entries are collected by the reader.
Result<InputMap> InputMap::Parse(std::string_view text, const std::string& fileName)
{
    auto parsed = JsonDocument::Parse(text, fileName);
    if (!parsed) return parsed.error();
    const JsonDocument& doc = *parsed;
    const json& root = doc.Root();
    if (!root.is_object()) return doc.ErrorAt(root, "expected an object with \"axes\" and \"buttons\"");

    MapReader reader(doc);
    InputMap map;
    if (auto it = root.find("axes"); it != root.end()) {
        if (!it->is_object()) return doc.ErrorAt(*it, "\"axes\" should be an object of axis names");
        for (const auto& [name, node] : it->items()) map.axes.push_back(reader.ReadAxis(name, node));
    }
    if (auto it = root.find("buttons"); it != root.end()) {
        if (!it->is_object()) return doc.ErrorAt(*it, "\"buttons\" should be an object of button names");
        for (const auto& [name, node] : it->items()) map.buttons.push_back(reader.ReadButton(name, node));
    }
    if (reader.problem) return *reader.problem;
    // Sorting waits until all entries are in, and FindNamed relies on it.
    std::sort(map.axes.begin(), map.axes.end(), [](const Axis& a, const Axis& b) { return a.name < b.name; });
    std::sort(map.buttons.begin(), map.buttons.end(), [](const Button& a, const Button& b) { return a.name < b.name; });
    return map;
}

// Parsed once, on the first call, and shared from then on. If the embedded text fails to parse,
// the error is logged and an empty map is returned, in which every name is unknown.
const InputMap& InputMap::Default()
{
    static const InputMap map = [] {
        auto parsed = Parse(kDefaultMapJson, "built-in input map");
        if (!parsed) {
            log::Error("Input: the built-in input map does not parse: {}", parsed.error().ToString());
            return InputMap{};
        }
        return std::move(parsed).value();
    }();
    return map;
}

// Both fallbacks return a copy of the built-in map, so changing the result leaves the shared one
// untouched. A damaged file is replaced as a whole, never merged with the defaults.
InputMap InputMap::LoadOrDefault(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log::Warning("Input: no input map at {}; using the built-in map", path.string());
        return Default();
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto parsed = Parse(text.str(), path.string());
    if (!parsed) {
        log::Error("Input: input map {} is damaged ({}); using the built-in map", path.string(),
                   parsed.error().ToString());
        return Default();
    }
    return std::move(parsed).value();
}

} // namespace eng
