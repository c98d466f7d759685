/*
 * Routes wheel marks to one strip object per ground-material row. The strips are made once, by
 * Start or by the first AddSkidMark, and the row index then selects the strip. A row whose
 * template is absent or fails still gets a plain strip, so positions in the list keep matching the
 * rows.
 */
#include "game/vehicle/DRV_SkidmarksManager.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"
#include "engine/resources/SceneFiles.h"
#include "game/vehicle/DRV_GroundMaterials.h"
#include "game/vehicle/DRV_Skidmarks.h"

void DRV_SkidmarksManager::Start() { MakeStrips(); }

void DRV_SkidmarksManager::MakeStrips()
{
    // Wheels may lay marks in the physics steps of the frame the manager was made in, before its
    // first-frame start: whichever comes first makes the strips.
    if (stripsMade) return;
    stripsMade = true;
    skidmarks.clear();
    eng::SceneFiles* files = world().GetSubsystem<eng::SceneFiles>();
    for (const auto& row : DRV_GroundMaterials::Of(world()).frictions) {
        eng::Object* strip = nullptr;
        if (!row.skidmark.empty()) {
            // Missing scene files become an error result, so they take the same warning and
            // fallback path as a template that fails to load.
            eng::Result<eng::Object*> made = files ? files->Template(row.skidmark)
                                                   : eng::Result<eng::Object*>(eng::Error{
                                                         eng::Error::Kind::Missing, row.skidmark, 0, "no scene files"});
            if (made) {
                strip = &world().Instantiate(**made, eng::Zero, eng::Identity);
            } else {
                eng::log::Warning("Skid-mark strip \"{}\" could not be made ({}); using a plain strip", row.skidmark,
                                  made.error().ToString());
            }
        }
        if (!strip) strip = &world().CreateObject("Skidmarks");
        strip->SetName(strip->name() + "_" + (row.groundMaterial ? row.groundMaterial->name : row.groundMaterialName));
        strip->SetParent(&object(), true);
        auto* marks = strip->GetComponent<DRV_Skidmarks>();
        // A template may lack the component; adding it here lets the row work anyway.
        if (!marks) marks = &strip->AddComponent<DRV_Skidmarks>();
        skidmarks.emplace_back(marks);
    }
}

int DRV_SkidmarksManager::AddSkidMark(eng::Vec3 pos, eng::Vec3 normal, float intensity, int lastIndex, int groundIndex)
{
    MakeStrips();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. An index out of range gives −1, which also ends the caller's strip.
    DRV_Skidmarks* strip = groundIndex >= 0 && static_cast<std::size_t>(groundIndex) < skidmarks.size()
                               ? skidmarks[static_cast<std::size_t>(groundIndex)].Get()
                               : nullptr;
    lastSkidmark = strip ? strip->AddSkidMark(pos, normal, intensity, lastIndex) : -1;
    return lastSkidmark;
}
