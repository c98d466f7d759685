#include "engine/ui/Ui.h"

namespace eng {

const ImDrawData* Ui::Draw(int, int) { return nullptr; }

} // namespace eng
