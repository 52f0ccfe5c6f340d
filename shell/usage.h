#pragma once
namespace vellomar {

struct Context;

void show_short_usage(Context& ctx);    // "-?" and bad options
void show_verbose_usage(Context& ctx);  // "?"

}  // namespace vellomar
