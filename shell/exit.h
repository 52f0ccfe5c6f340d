#pragma once
// Ending the program. Only the shell ends the process; the terminal is restored on the way.

namespace vellomar {

struct Context;

// "\r\nSystem <last error>" and "<module>: <note> <code>" to the error output, the same line
// to ERROR.LOG, "\r\nExiting with errorlevel <code>\r\n", then the end with that code.
[[noreturn]] void exit_with_errorlevel(Context& ctx, const char* module, const char* note, int code);
// Flushes the screen and ends the process with `code`.
[[noreturn]] void end_program(Context& ctx, int code);

}  // namespace vellomar
