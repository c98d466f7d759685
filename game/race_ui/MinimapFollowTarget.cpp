/*
 * Copies the target's horizontal position, and if wanted its heading, to its own object. The
 * target is looked up in Update and followed in LateUpdate, after the frame's Update moves.
 */
#include "game/race_ui/MinimapFollowTarget.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/Rotation.h"

void MinimapFollowTarget::Update()
{
    // A target already set is kept; otherwise the search repeats each frame until a tagged object
    // turns up.
    if (!target) target = world().FindWithTag("Player");
}

void MinimapFollowTarget::LateUpdate()
{
    const eng::Object* followed = target.Get();
    if (!followed) return;
    const eng::Transform& t = followed->transform();
    if (followRotation) {
        // Only the heading is taken over, so a camera pitched to look down stays that way.
        const eng::Vec3 own = transform().eulerAngles();
        transform().SetRotation(eng::Euler(own.x, t.eulerAngles().y, own.z));
    }
    if (followPosition) transform().SetPosition({t.position().x, height, t.position().z});
}

void MinimapFollowTarget::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "target", target);
    eng::Field(v, "height", height);
    eng::Field(v, "followPosition", followPosition);
    eng::Field(v, "followRotation", followRotation);
}
