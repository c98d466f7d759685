// The input loaders read files a player or a test run hands over: an input map and a recorded
// or hand-written timeline. Neither may crash on any bytes, and what parses must write back.
#include "engine/input/InputMap.h"
#include "engine/input/InputTimeline.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)eng::InputMap::Parse(text, "fuzz.json");
    auto timeline = eng::InputTimeline::Parse(text, "fuzz.json");
    if (timeline.ok() && timeline->frames.size() < 100000) {
        auto again = eng::InputTimeline::Parse(timeline->ToJson(), "again.json");
        if (!again.ok() || again->frames.size() != timeline->frames.size()) __builtin_trap();
    }
    return 0;
}
