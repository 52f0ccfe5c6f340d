#pragma once
// ELIST, CONVERT and -i from the command line: the words read here, the imports below.
#include <string_view>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;
struct CommandLine;

// ELIST [filespec [/N]]; INDEX and BROWSE are not available yet.
OrEnd<int> run_elist_command(Context& ctx, const CommandLine& args);
// CONVERT and -i: the "**" list named by the last ELIST; questions only in menu mode and
// without "ALL" on the command line.
OrEnd<int> run_convert_command(Context& ctx, const CommandLine& args);

}  // namespace vellomar
