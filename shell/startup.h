#pragma once
// The main program: start-up in order, one front end, the end of the run.
namespace vellomar {

struct Context;

// Runs vellomar with the process arguments; returns the exit code (fatal paths end the
// process themselves).
// Clears the screen and shows the program name, version and build time.
void show_banner(Context& ctx);

int run_vellomar(Context& ctx, int argc, const char* const* argv);

}  // namespace vellomar
