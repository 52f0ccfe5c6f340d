// Whatever a terminal (or someone pasting into it) sends reaches the key decoder. The input
// is the pending bytes. The keyboard reader loops on the decoder, so it must never claim
// more bytes than it was given, and once no more bytes can follow it must always make
// progress, or the reader would spin.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/key_decoder.h"

namespace vellomar {
namespace {

void check_keys(const DecodedKey& d) {
  fuzzing::require(d.keys.size() <= 1 || (d.keys.size() == 2 && d.keys[0] == 0) || d.keys[0] == 0x1B,
                   "a key is one code, an extended pair, or a cursor report's bytes");
  for (int k : d.keys) fuzzing::require(k >= 0 && k <= 255, "key codes are bytes");
}

DecodedKey decoded(std::string_view pending, bool more_may_follow) {
  const DecodedKey d = decode_key(pending, more_may_follow);
  fuzzing::require(d.consumed <= pending.size(), "consumed never exceeds the input");
  if (d.kind == DecodedKey::Kind::kNeedMore) {
    fuzzing::require(more_may_follow, "no waiting once nothing more can follow");
    fuzzing::require(d.consumed == 0 && d.keys.empty(), "waiting takes nothing");
  } else {
    fuzzing::require(pending.empty() || d.consumed > 0, "a decided key uses at least one byte");
    check_keys(d);
  }
  return d;
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  std::string_view pending = fuzzing::as_text(data, size);
  // The reader's loop: decode while bytes may still come; at a wait, the wait runs out.
  std::size_t rounds = 0;
  while (!pending.empty()) {
    fuzzing::require(++rounds <= size, "every round uses a byte");
    DecodedKey d = decoded(pending, true);
    if (d.kind == DecodedKey::Kind::kNeedMore) {
      d = decoded(pending, false);
    } else {
      // A key decided while more could follow is the key once nothing more can.
      const DecodedKey last = decoded(pending, false);
      fuzzing::require(last.kind == d.kind && last.consumed == d.consumed && last.keys == d.keys,
                       "the decision does not depend on the wait");
    }
    pending.remove_prefix(d.consumed);
  }
  const DecodedKey none = decoded({}, false);
  fuzzing::require(none.consumed == 0 && none.keys.empty(), "no bytes give no key");
  return 0;
}
