/*
 * Fills a NODE from its arguments in one call; fields without an argument keep what a fresh NODE
 * holds.
 */
#include "tests/support/echo_samples.h"

namespace vellomar::testing {

NODE person(const char* name, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
            std::uint16_t point, const char* domain, const char* email) {
  NODE n;
  n.name.assign(name);
  n.zone = zone;
  n.net = net;
  n.node = node;
  n.point = point;
  n.domain.assign(domain);
  n.email.assign(email);
  return n;
}

}  // namespace vellomar::testing
