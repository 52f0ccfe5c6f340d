#pragma once
#include <string>

namespace vellomar {

struct Context;

// Strips trailing backslashes; when nothing of that name exists asks "Create (Y/n)? " and
// makes the folder unless N; then appends exactly one backslash. An empty path stays empty.
void ensure_folder(Context& ctx, std::string& path);

}  // namespace vellomar
