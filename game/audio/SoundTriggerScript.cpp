/*
 * Builds the crowds beside the grandstands and makes them cheer. SeatAudiences gives each matching
 * stand a child with a trigger box and this component; when the player's car enters that box,
 * OnTriggerEnter asks the current SoundManager for the crowd noise.
 */
#include "game/audio/SoundTriggerScript.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/Rigidbody.h"
#include "game/audio/SoundManager.h"
#include "game/common/SceneNames.h"

namespace {

constexpr std::string_view kAudience = "Audience";
constexpr float kCrowdHeight = 8.0f;   // m above the stand's top that still counts as in front of it

bool IsGrandstand(const eng::Object& object)
{
    const std::string& name = object.name();
    return name.size() >= 5 && (name.ends_with("Stand") || name.ends_with("stand"));
}

} // namespace

int SoundTriggerScript::SeatAudiences(eng::World& world)
{
    int seated = 0;
    for (eng::BoxCollider* stand : world.FindObjectsOfType<eng::BoxCollider>()) {
        eng::Object& at = stand->object();
        // An existing Audience child marks a stand as done, so a second call adds no duplicate
        // crowd.
        if (stand->isTrigger || !IsGrandstand(at) || at.Find(kAudience)) continue;
        eng::Object& crowd = world.CreateObject(kAudience, &at);
        // The crowd is a child of the stand, so the collider's local centre can be used as it is.
        crowd.transform().SetLocalPosition(stand->center);
        auto& volume = crowd.AddComponent<eng::BoxCollider>();
        volume.isTrigger = true;
        // Only x gets the reach: a stand 10 wide becomes 10 + 2 * 30 = 70, while z keeps the
        // stand's length.
        volume.size = {stand->size.x + 2.0f * kReach, stand->size.y + kCrowdHeight, stand->size.z};
        crowd.AddComponent<SoundTriggerScript>();
        ++seated;
    }
    return seated;
}

void SoundTriggerScript::OnTriggerEnter(const eng::TriggerContact& contact)
{
    const eng::Rigidbody* body = contact.other.attachedRigidbody();
    // The tag is read from the body's object, so a hit by any collider attached to the car's body
    // counts.
    if (!body || !body->object().CompareTag(tags::Player)) return;
    eng::log::Debug("{}: the player drove past the crowd", object().parent() ? object().parent()->name() : object().name());
    if (SoundManager* manager = SoundManager::instance) manager->PlaySound(kAudienceNoise, true);
}
