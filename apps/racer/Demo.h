#pragma once
#include "engine/core/Component.h"

#include <string>
#include <vector>

// A small scene that shows the engine working headless until the race screens exist: a
// spinning marker, a ball dropped onto a ramp that rolls through a goal trigger, and a
// reporter that samples what moves on a timed routine.
namespace racer {

class DemoSpinner final : public eng::Component {
public:
    float degreesPerSecond = 90.0f;
    void Describe(eng::FieldVisitor& v) override { eng::Field(v, "degreesPerSecond", degreesPerSecond); }

protected:
    void Update() override;
};

class DemoReporter final : public eng::Component {
public:
    eng::Handle<eng::Object> target;
    float interval = 1.0f;   // seconds of game time between samples
    std::vector<std::string> lines;

    void Describe(eng::FieldVisitor& v) override
    {
        eng::Field(v, "target", target);
        eng::Field(v, "interval", interval);
    }

protected:
    void Start() override;

private:
    eng::Routine Sample(float seconds);
};

// Notes every body that enters its trigger, for the reporter.
class DemoGoal final : public eng::Component {
public:
    std::vector<std::string> arrivals;

protected:
    void OnTriggerEnter(const eng::TriggerContact& contact) override;
};

void RegisterDemoComponents();

} // namespace racer
