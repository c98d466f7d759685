/*
 * Hangs a text label on a racer and decides each frame whether it shows. Follow sets the target
 * and runs Initialize, which stores the racer's record and the player's object for the other
 * methods to read. LateUpdate then tests distance, side and rank, has Display rewrite the texts
 * and switches the children on or off. Only a label that shows is turned, scaled and faded.
 */
#include "game/race_ui/RacerName.h"

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Rotation.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/common/RaceEnums.h"
#include "game/race/RaceManager.h"
#include "game/race/Statistics.h"
#include "game/race_ui/CameraManager.h"

#include <fmt/format.h>

namespace {

constexpr float kFadeMetres = 6.0f;   // the label fades out over the last metres of its distance
// The label grows with its distance from the eye, so it reads about as large at 5 m as at 12 m
// instead of filling the view of a car right ahead, and shrinks again further off.
constexpr float kTrueSizeAtMetres = 12.0f;
constexpr float kSmallestScale = 0.4f;
constexpr float kLargestScale = 1.6f;

} // namespace

void RacerName::Initialize()
{
    eng::Object* racer = target.Get();
    if (!racer) return;
    object().SetParent(racer, false);
    // Set after the parenting, so the offset counts from the racer and the label rides along with
    // it.
    transform().SetLocalPosition(positionOffset);
    transform().SetLocalRotation(eng::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    target_stats = racer->GetComponent<Statistics>();
    player = world().FindWithTag("Player");
    // Hidden until LateUpdate has tested the conditions for the first time.
    ShowChildren(false);
}

void RacerName::Display()
{
    const Statistics* stats = target_stats.Get();
    if (!stats) return;
    if (eng::TextMesh* text = racerPosition.Get()) text->text = fmt::format("{}", stats->rank);
    if (eng::TextMesh* text = racerName.Get()) text->text = stats->racerDetails.racerName;
    if (eng::TextMesh* text = racerDistance.Get()) text->text = fmt::format("{}M", eng::TruncateToInt(GetDistanceFromPlayer()));
}

// Works in the player's car's own frame, where positive z lies in front: a racer 10 m ahead gives
// z = 10 and false. True therefore means the racer is behind, and a missing object also gives
// false.
bool RacerName::IsPlayerAhead() const
{
    const eng::Object* racer = target.Get();
    const eng::Object* car = player.Get();
    if (!racer || !car) return false;
    return car->transform().InverseTransformPoint(racer->transform().position()).z < 0.0f;
}

float RacerName::GetDistanceFromPlayer() const
{
    // Measured from the label, not the racer, so positionOffset is part of the distance.
    const eng::Object* car = player.Get();
    return car ? eng::Distance(transform().position(), car->transform().position()) : 0.0f;
}

void RacerName::LateUpdate()
{
    const eng::Object* car = player.Get();
    const Statistics* stats = target_stats.Get();
    if (!car || !target || !stats) return;
    const float distance = GetDistanceFromPlayer();
    const bool nearby = distance <= visibleDistance;
    const bool ahead = !IsPlayerAhead();
    bool shown = nearby && ahead;
    if (displayMode == DisplayMode::OnlyRankAhead) {
        const Statistics* own = car->GetComponent<Statistics>();
        // A player ranked 4 sees only the label of rank 3. AlwaysDisplay skips this test but still
        // needs the racer near and in front.
        shown = shown && own && stats->rank == own->rank - 1;
    }
    if (shown) Display();
    const bool racing = RaceManager::instance && RaceManager::instance->_raceState == RaceState::Racing;
    // Outside the Racing state the children stay hidden even when the other tests pass.
    ShowChildren(racing && shown);
    if (racing && shown) {
        FaceTheView();
        Fade(distance);
    }
}

void RacerName::ShowChildren(bool shown)
{
    // Only the children are switched; the label's own object is left as it is.
    for (std::size_t k = 0; k < object().childCount(); ++k) {
        eng::Object* child = object().child(k);
        if (child->activeSelf() != shown) child->SetActive(shown);
    }
}

void RacerName::FaceTheView()
{
    // Turned as the camera is, the text lies flat on the screen, upright whatever the car does.
    const CameraManager* cameras = CameraManager::instance;
    const eng::Camera* view = cameras ? cameras->ActiveCamera() : nullptr;
    if (!view) return;
    // Sets the world rotation, replacing the turn inherited from the car. Without an active camera
    // the last rotation and scale stay.
    transform().SetRotation(view->transform().rotation());
    const float metres = eng::Distance(view->transform().position(), transform().position());
    const float scale = eng::Clamp(metres / kTrueSizeAtMetres, kSmallestScale, kLargestScale);
    transform().SetLocalScale(eng::Vec3(scale));
}

void RacerName::Fade(float distance)
{
    // With visibleDistance at 30 the label is opaque up to 24 m, half faded at 27 m and gone at 30
    // m.
    const float alpha = eng::Clamp01((visibleDistance - distance) / kFadeMetres);
    for (const eng::Handle<eng::TextMesh>& line : {racerPosition, racerName, racerDistance}) {
        if (eng::TextMesh* text = line.Get()) text->color.a = alpha;
    }
}

void RacerName::Describe(eng::FieldVisitor& v)
{
    eng::Field(v, "displayMode", displayMode);
    eng::Field(v, "racerPosition", racerPosition);
    eng::Field(v, "racerName", racerName);
    eng::Field(v, "racerDistance", racerDistance);
    eng::Field(v, "positionOffset", positionOffset);
    eng::Field(v, "visibleDistance", visibleDistance);
    eng::RuntimeField(v, "target", target);
    eng::RuntimeField(v, "target_stats", target_stats);
    eng::RuntimeField(v, "player", player);
}
