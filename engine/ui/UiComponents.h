#pragma once

namespace eng {

/// Registers the UI's component types for scene and template files under their class names.
void RegisterUiComponents();

} // namespace eng
