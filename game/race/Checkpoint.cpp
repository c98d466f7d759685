/*
 * Exposes a checkpoint's type and time bonus to field visitors.
 */
#include "game/race/Checkpoint.h"

void Checkpoint::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "checkpointType", checkpointType);
    eng::Field(v, "timeToAdd", timeToAdd);
}
