// Node addresses arrive in netmail, submission forms and areas files. The input is an
// address text; its parse is written back and parsed again where the rules promise the
// same address: a written address with a net names the same node, and a bare name stays
// that name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/echo_record.h"
#include "fuzz/fuzz_support.h"

namespace vellomar {
namespace {

constexpr std::uint16_t kDefaultZone = 2;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool same_address(const NODE& a, const NODE& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point &&
         a.domain.view() == b.domain.view();
}

NODE parsed(std::string_view text) {
  NODE n;
  fuzzing::require(parse_address(text, n, kDefaultZone) == 0, "parse_address returns 0");
  fuzzing::require(n.domain.view().size() < n.domain.kWidth, "the domain keeps its terminator");
  return n;
}

// What format_address promises back. Without a point the first "." of a domain would be
// read as the point's, so only a domain without one is promised back there.
void check_written(const NODE& n) {
  const std::string text = format_address(n);
  const NODE again = parsed(text);
  if (n.net != 0) {
    if (n.point != 0 || n.domain.view().find('.') == std::string_view::npos) {
      fuzzing::require(same_address(again, n), "a written address with a net parses back to itself");
    }
  } else if (!n.domain.empty() && is_letter(n.domain.first())) {
    fuzzing::require(again.domain.view() == n.domain.view() && again.zone == kDefaultZone && again.net == 0 &&
                         again.node == 0 && again.point == 0,
                     "a bare name parses back to that name");
  } else if (n.domain.empty()) {
    fuzzing::require(text.empty(), "an address without net or domain is written as nothing");
  }
}

// The input's first 14 bytes as a node's numbers and domain, so addresses no text would
// parse to are written too.
NODE node_from_bytes(const std::uint8_t* data, std::size_t size) {
  NODE n;
  std::uint16_t numbers[4] = {};
  if (size > 0) std::memcpy(numbers, data, std::min<std::size_t>(size, sizeof numbers));
  n.zone = numbers[0];
  n.net = numbers[1];
  n.node = numbers[2];
  n.point = numbers[3];
  if (size > sizeof numbers) n.domain.assign(fuzzing::as_text(data + sizeof numbers, size - sizeof numbers));
  return n;
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  const std::string_view text = fuzzing::as_text(data, size);
  const NODE first = parsed(text);
  check_written(first);
  // parse(format(parse(x))): once more round settles whatever the first round promised.
  check_written(parsed(format_address(first)));
  check_written(node_from_bytes(data, size));
  return 0;
}
