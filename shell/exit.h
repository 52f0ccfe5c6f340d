#pragma once
// The end of a run on a fatal path. Lower layers return a FatalEnd instead of ending the
// process; it travels up to the program's entry, which finishes it here.

namespace vellomar {

struct Context;
class FatalEnd;

// Writes the end's texts in their order (error output, activity log, ERROR.LOG), flushes the
// screen and returns the exit code for main to return; the keyboard is restored when the
// terminal goes away at the end of main.
int finish_fatal_end(Context& ctx, const FatalEnd& end);

}  // namespace vellomar
