#include "Demo.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/World.h"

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
    for (;;) {
        co_await eng::WaitSeconds{seconds};
        const eng::Object* observed = target.Get();
        if (!observed) {
            lines.push_back(fmt::format("t={:6.2f} s  target is gone", world().time().time()));
            co_return;
        }
        const glm::vec3 p = observed->transform().position();
        const glm::vec3 e = observed->transform().eulerAngles();
        lines.push_back(fmt::format("t={:6.2f} s  {} at ({:.2f}, {:.2f}, {:.2f}) heading {:.1f} deg",
                                    world().time().time(), observed->name(), p.x, p.y, p.z, e.y));
    }
}

void RegisterDemoComponents()
{
    eng::ComponentRegistry::Register<DemoSpinner>("DemoSpinner");
    eng::ComponentRegistry::Register<DemoReporter>("DemoReporter");
}

} // namespace racer
