/*
 * Components of the demo scene, which RunDemo registers by name before loading it. The spinner
 * moves each frame, while the reporter and the goal only collect text lines that RunDemo prints
 * once the loop has ended.
 */
#include "Demo.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contacts.h"

#include <fmt/format.h>

namespace racer {

void DemoSpinner::Update()
{
    transform().Rotate({0.0f, 1.0f, 0.0f}, degreesPerSecond * world().time().deltaTime());
}

void DemoReporter::Start()
{
    StartRoutine(Sample(interval));
}

eng::Routine DemoReporter::Sample(float seconds)
{
    // Waits before sampling, so with an interval of 1 the first line comes at about one second,
    // not at zero.
    for (;;) {
        co_await eng::WaitSeconds{seconds};
        // Looked up afresh each round, as the target may be destroyed during a wait; the routine
        // then ends.
        const eng::Object* observed = target.Get();
        if (!observed) {
            lines.push_back(fmt::format("t={:6.2f} s  target is gone", world().time().time()));
            co_return;
        }
        const glm::vec3 p = observed->transform().position();
        lines.push_back(fmt::format("t={:6.2f} s  {} at ({:.2f}, {:.2f}, {:.2f})", world().time().time(),
                                    observed->name(), p.x, p.y, p.z));
    }
}

void DemoGoal::OnTriggerEnter(const eng::TriggerContact& contact)
{
    arrivals.push_back(fmt::format("t={:6.2f} s  {} entered {}", world().time().time(), contact.other.object().root().name(),
                                   object().name()));
}

void RegisterDemoComponents()
{
    eng::ComponentRegistry::Register<DemoGoal>("DemoGoal");
    eng::ComponentRegistry::Register<DemoSpinner>("DemoSpinner");
    eng::ComponentRegistry::Register<DemoReporter>("DemoReporter");
}

} // namespace racer
