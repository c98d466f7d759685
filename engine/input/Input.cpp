#include "engine/input/Input.h"

namespace eng {

void Input::HandleEvent(const SDL_Event&) {}

} // namespace eng
