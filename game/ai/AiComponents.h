#pragma once

/// Registers every computer-driver component for scene files, the brake zones included.
void RegisterAiComponents();
