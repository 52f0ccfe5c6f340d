#pragma once
#include <string>

#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// Strips trailing backslashes; when nothing of that name exists asks "Create (Y/n)? " and
// makes the folder unless N; then appends exactly one backslash. An empty path stays empty.
// The end of the run when the question gets no answer.
MaybeEnd ensure_folder(Context& ctx, std::string& path);

}  // namespace vellomar
