/*
 * Repaints a computer racer once, at its start, by swapping the texture in its body's paint slot.
 * Its place among the opponents of the same model decides how far it steps through the palette, so
 * racers need no shared counter, only the same search order. The body look must already be fitted
 * and vehicleName set.
 */
#include "game/looks/RacerPaint.h"

#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "game/looks/BodyMesh.h"
#include "game/looks/LookTextures.h"
#include "game/looks/SceneLooks.h"
#include "game/looks/VehicleLook.h"

#include <array>
#include <map>
#include <memory>

namespace {

constexpr std::array<Colour, 8> kPaints{Hex(0x2f6fd6), Hex(0x2fae5b), Hex(0xe8e8e8), Hex(0x8e44ad),
                                        Hex(0x1fb5b5), Hex(0xd7263d), Hex(0x222831), Hex(0xf2c12e)};

// One texture per paint for the process: racers in the same colour share it.
std::shared_ptr<const eng::Image> PaintTexture(std::size_t index)
{
    static std::map<std::size_t, std::shared_ptr<const eng::Image>> made;
    auto& texture = made[index];
    if (!texture) texture = std::make_shared<const eng::Image>(LookTextures::Paint(kPaints[index]));
    return texture;
}

} // namespace

void RacerPaint::Start()
{
    if (!object().CompareTag("Opponent")) return;
    std::size_t sameModelBefore = 0;
    for (const RacerPaint* other : world().FindObjectsOfType<RacerPaint>()) {
        if (other == this) break;
        if (other->vehicleName == vehicleName && other->object().CompareTag("Opponent")) ++sameModelBefore;
    }
    // The first of its model keeps the paint it was built with.
    if (sameModelBefore == 0) return;
    eng::Object* body = object().Find(SceneLooks::kBodyLook);
    auto* renderer = body ? body->GetComponent<eng::MeshRenderer>() : nullptr;
    if (!renderer || renderer->materialCount() <= static_cast<std::size_t>(BodySlot::Paint)) return;
    // Counting on through the palette past the colours too like the model's own.
    const Colour own = VehicleStyle::ForVehicle(vehicleName).paint;
    // Racers of one model share this starting point, so their different step counts lead to
    // different paints.
    std::size_t paint = std::hash<std::string>{}(vehicleName) % kPaints.size();
    // Only accepted colours count as steps: from 2, with 3 too close, one step ends at 4. The
    // limit of 32 tries ends the loop even if no colour qualifies.
    for (std::size_t step = 0, tries = 0; step < sameModelBefore && tries < 4 * kPaints.size(); ++tries) {
        paint = (paint + 1) % kPaints.size();
        if (eng::Distance(kPaints[paint], own) > 0.3f) ++step;
    }
    renderer->material(static_cast<std::size_t>(BodySlot::Paint)).mainTexture = PaintTexture(paint);
}
