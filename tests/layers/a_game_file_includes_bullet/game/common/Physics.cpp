// A game file reaching past the engine into Bullet: the layer check must refuse it.
#include <btBulletDynamicsCommon.h>
