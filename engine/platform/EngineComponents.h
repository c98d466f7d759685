#pragma once

namespace eng {

/// Registers every engine component type for scene and template files under its class name.
void RegisterEngineComponents();

} // namespace eng
