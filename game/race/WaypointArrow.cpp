/*
 * Looks up the next node in the vehicle's Statistics every frame and eases the arrow's heading
 * towards it, or deactivates the arrow when there is nothing to point at.
 */
#include "game/race/WaypointArrow.h"

#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"

void WaypointArrow::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "waypointArrow", waypointArrow);
    eng::Field(v, "rotateSpeed", rotateSpeed);
    eng::Field(v, "show", show);
}

void WaypointArrow::Start()
{
    _stats = GetComponent<Statistics>();
    if (eng::Object* arrow = world().Find("WaypointArrow")) waypointArrow = arrow;
}

void WaypointArrow::Update()
{
    eng::Object* arrow = waypointArrow.Get();
    const Statistics* stats = _stats.Get();
    if (!arrow || !stats || stats->path.empty()) return;

    const RaceManager* race = RaceManager::instance;
    const bool racing = race && race->raceStarted && !race->raceCompleted;
    const auto next = static_cast<std::size_t>(stats->currentNodeNumber);
    // A negative index becomes a huge value in the cast, so this one test covers both ends.
    const eng::Object* node = next < stats->path.size() ? stats->path[next].Get() : nullptr;
    if (!show || !racing || !node) {
        arrow->SetActive(false);
        return;
    }
    arrow->SetActive(true);
    eng::Transform& pose = arrow->transform();
    const eng::Quat aim = eng::LookRotation(node->transform().position() - pose.position());
    // At 60 frames a second and speed 2, each frame covers about 1/30 of the way; the clamp keeps
    // a long frame from overshooting.
    const eng::Quat blended = eng::Nlerp(pose.rotation(), aim, eng::Clamp01(world().time().deltaTime() * rotateSpeed));
    pose.SetRotation(eng::Euler(0.0f, eng::EulerAngles(blended).y, 0.0f));
}
