// Any bytes as a track description: it loads and its layout is computed, or it is reported.
#include "game/scenes/TrackBuilder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::string> surfaces{"Asphalt", "Kerb", "Grass", "Gravel", "Dirt"};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)Track::FromText(text, "fuzz.json", surfaces);
    return 0;
}
