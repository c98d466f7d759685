// A race file drawing for itself: the layer check must refuse it.
#include "engine/render/MeshData.h"
