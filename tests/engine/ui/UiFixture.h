#pragma once
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ui.h"
#include "engine/ui/UiImage.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ui_test {

// A headless world with input and UI over one 1920x1080 canvas; pointers are fed through the
// same event path the window and the scripted timeline use.
class UiFixture : public ::testing::Test {
protected:
    UiFixture()
    {
        input.SetScreenSize(1920, 1080);
        canvasObject = &world.CreateObject("Canvas");
        canvasObject->AddComponent<eng::RectTransform>();
        canvasObject->AddComponent<eng::Canvas>();
    }

    // A widget of type T with an image under it, centred at `position` (canvas units from the
    // canvas's centre) with `size`.
    template <typename T>
    T& Widget(std::string_view name, glm::vec2 position, glm::vec2 size, eng::Object* parent = nullptr)
    {
        eng::Object& o = world.CreateObject(name, parent ? parent : canvasObject);
        o.AddComponent<eng::RectTransform>().Place({0.5f, 0.5f}, position, size);
        if constexpr (!std::is_same_v<T, eng::UiImage>) o.AddComponent<eng::UiImage>();
        return o.AddComponent<T>();
    }

    void Finger(eng::InputEvent::Type type, int id, glm::vec2 at)
    {
        eng::InputEvent e;
        e.type = type;
        e.index = id;
        e.position = at;
        input.Push(e);
    }
    void Down(int id, glm::vec2 at) { Finger(eng::InputEvent::Type::FingerDown, id, at); }
    void Move(int id, glm::vec2 at) { Finger(eng::InputEvent::Type::FingerMove, id, at); }
    void Up(int id, glm::vec2 at) { Finger(eng::InputEvent::Type::FingerUp, id, at); }
    void Key(eng::Key key)
    {
        eng::InputEvent e;
        e.type = eng::InputEvent::Type::KeyDown;
        e.key = key;
        input.Push(e);
        world.Step(1);
        e.type = eng::InputEvent::Type::KeyUp;
        input.Push(e);
        world.Step(1);
    }
    void Frame() { world.Step(1); }

    // Screen pixels of a point given in canvas units from the centre, on the 1920x1080 screen.
    static glm::vec2 At(float x, float y) { return {960.0f + x, 540.0f + y}; }

    eng::World world{5};
    eng::Input& input = world.AddSubsystem<eng::Input>(world);
    eng::Ui& ui = world.AddSubsystem<eng::Ui>(world);
    eng::Object* canvasObject = nullptr;
};

} // namespace ui_test
