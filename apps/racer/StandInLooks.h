#pragma once

namespace eng {
class World;
}

namespace racer {

// Plain looks for a scene that has none of its own yet: every mesh collider (the track's ground
// bands and barriers) and box collider (car bodies, props) gets a mesh renderer of its shape in
// a flat colour by what it is. A scene with any mesh renderer of its own is left alone.
void AddStandInLooks(eng::World& world);

} // namespace racer
