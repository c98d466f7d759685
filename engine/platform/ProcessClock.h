#pragma once

namespace eng {

/// Wall seconds since this process began: since exec, counting the program loader's work before
/// main as well as everything after it.
double SecondsSinceProcessStart();

} // namespace eng
