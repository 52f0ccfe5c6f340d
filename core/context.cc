/*
 * Builds the stored form of today's date from a single clock reading, so its fields cannot
 * straddle midnight.
 */
#include "core/context.h"

namespace vellomar {

date today(const Context& ctx) {
  const CivilTime now = ctx.clock.local_now();
  date d;
  d.da_year = static_cast<std::int16_t>(now.year);
  d.da_day = static_cast<std::int8_t>(now.day);
  d.da_mon = static_cast<std::int8_t>(now.month);
  return d;
}

}  // namespace vellomar
