/*
 * Shows or hides the dashboard's direct children to match the display type, on Start and on each
 * later call; children already in the wanted state are left untouched, avoiding needless
 * activation changes.
 */
#include "game/vehicle/DRV_UIDashboardDisplay.h"

#include "engine/core/Object.h"

void DRV_UIDashboardDisplay::SetDisplayType(DisplayType type)
{
    displayType = type;
    for (std::size_t i = 0; i < object().childCount(); ++i) {
        eng::Object& child = *object().child(i);
        bool shown = type == DisplayType::Full || type == DisplayType::Customization;
        if (type == DisplayType::TopButtonsOnly) shown = child.name().starts_with("Top");
        if (child.activeSelf() != shown) child.SetActive(shown);
    }
}

void DRV_UIDashboardDisplay::Describe(eng::FieldVisitor& v) { eng::Field(v, "displayType", displayType); }
