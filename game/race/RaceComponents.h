#pragma once

/// Registers every race component for scene files, the route components included.
void RegisterRaceComponents();
