#pragma once
// Bounds are plain maths shared with the renderer.
#include "engine/math/Bounds.h"
