/*
 * Exposes the author's slot list and colour as named fields.
 */
#include "game/race/SpawnpointContainer.h"

void SpawnpointContainer::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "spawnpoints", spawnpoints);
    eng::Field(v, "spawnpointColor", spawnpointColor);
}
