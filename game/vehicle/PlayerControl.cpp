/*
 * Passes the three input settings to a visitor under fixed names.
 */
#include "game/vehicle/PlayerControl.h"

void PlayerControl::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "inputType", inputType);
    eng::Field(v, "mobileSteerType", mobileSteerType);
    eng::Field(v, "autoAcceleration", autoAcceleration);
}
