#pragma once
// The single-letter options: "-a", "-d<ECHO>", "-gw" ...
#include <functional>
#include <string>
#include <vector>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
struct CommandLine;

struct ParsedOption {
  char letter;           // folded to lower case; '?' for an error that shows the usage
  std::string argument;  // for d, f and n
};

// Scans the words from slot 1 with the usual option rules ("abcd:ef:gilmn:pswz?"), writing
// the diagnostics for unknown letters and missing arguments to the error output.
// Each option goes to `take` as soon as it is scanned.
// `take` returns false to stop the scan (the run is ending).
void scan_short_options(Context& ctx, const CommandLine& args, const std::function<bool(const ParsedOption&)>& take);
std::vector<ParsedOption> scan_short_options(Context& ctx, const CommandLine& args);
// Scans and runs every option in order; stops at the end of the run.
MaybeEnd run_short_options(Context& ctx, const CommandLine& args);

}  // namespace vellomar
