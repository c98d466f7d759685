#pragma once

// The `racer` command line: parses the arguments and runs the subcommand they name.
namespace racer {

/// Runs `racer` with these arguments; returns the exit status (0 done, 1 failed, 2 bad arguments).
int RunCommandLine(int argc, const char* const* argv);

} // namespace racer
