/*
 * Keeps a marker over its racer, copying x, z and heading each frame while the height stays as
 * Start worked it out.
 */
#include "game/race_ui/RacerPointer.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/math/Rotation.h"

void RacerPointer::Start()
{
    // Read once, so the target must be set before Start. A racer starting at y = 3 gives 28.
    if (const eng::Object* racer = target.Get()) wantedHeight = racer->transform().position().y + height;
}

void RacerPointer::LateUpdate()
{
    const eng::Object* racer = target.Get();
    if (!racer) return;
    const eng::Transform& t = racer->transform();
    transform().SetPositionAndRotation({t.position().x, wantedHeight, t.position().z}, eng::Euler(0.0f, t.eulerAngles().y, 0.0f));
}

void RacerPointer::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "target", target);
    eng::Field(v, "height", height);
}
