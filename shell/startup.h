#pragma once
// The main program: start-up in order, one front end, the end of the run.
namespace vellomar {

struct Context;

// Runs vellomar with the process arguments; returns the exit code (fatal paths end the
// process themselves).
int run_vellomar(Context& ctx, int argc, const char* const* argv);

}  // namespace vellomar
