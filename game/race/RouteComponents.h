#pragma once

/// Registers the route components and the race data loader for scene files.
void RegisterRouteComponents();
