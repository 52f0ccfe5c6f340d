// Version 1 and 2 records come from files written by older programs. The first input byte
// picks the record, the rest is its image: an image of another size is refused; one of the
// right size (the rest repeated or cut to fit) reads, writes back to the very same bytes,
// and converts one step up without fault, the converted record reading back.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "converters/kestrel.h"
#include "converters/plover.h"
#include "converters/v1_records.h"
#include "converters/v2_records.h"
#include "fuzz/fuzz_support.h"

namespace vellomar {
namespace {

// Repeats the input until the image is full: bytes 1 2 3 fitted to size 5 give 1 2 3 1 2. Empty
// input leaves zeros, and the empty test also keeps the modulo from dividing by zero.
std::vector<std::uint8_t> fitted(std::span<const std::uint8_t> bytes, std::size_t size) {
  std::vector<std::uint8_t> image(size, 0);
  for (std::size_t i = 0; i < size && !bytes.empty(); ++i) image[i] = bytes[i % bytes.size()];
  return image;
}

// Record appears in no parameter, so each call names it; the other types are deduced. The size
// passed in must be the one the reader accepts, since both the refusal and the round trip are
// measured against it.
template <typename Record, typename Read, typename Write, typename Convert>
void check(std::span<const std::uint8_t> bytes, std::size_t size, Read read, Write write, Convert convert) {
  Record refused{};
  if (bytes.size() != size) fuzzing::require(!read(bytes, refused), "an image of the wrong size is refused");
  const std::vector<std::uint8_t> image = fitted(bytes, size);
  Record record{};
  fuzzing::require(read(std::span<const std::uint8_t>(image), record), "an image of the right size is read");
  // The image holds arbitrary bytes, so the record must carry all of them through, including odd
  // values and whatever follows the end of a text.
  fuzzing::require(write(record) == image, "read then write gives back the same bytes");
  convert(record);
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  // The remainder is always 0 to 6, so every first byte reaches a case and no default is needed; a
  // first byte of 9 picks case 2.
  switch (data[0] % 7) {
    case 0:
      check<v2echo>(image, kV2EchoSize, read_v2_echo, write_v2_echo, [](const v2echo& e) {
        ECHO out;
        // The lambda runs the whole step: convert, write in the version 3 layout, then read that
        // image back. It fails if the reader refuses the image or the version is not 3.
        fuzzing::require(read_echo_record(write_echo_record(v3_echo_from(e)), out) && out.version == 3,
                         "a converted echo reads back as version 3");
      });
      break;
    case 1:
      check<v2group>(image, kV2GroupSize, read_v2_group, write_v2_group, [](const v2group& g) {
        GROUP out;
        fuzzing::require(read_group_record(write_group_record(v3_group_from(g)), out) && out.version == 3,
                         "a converted group reads back as version 3");
      });
      break;
    case 2:
      check<v2Config>(image, kV2ConfigSize, read_v2_config, write_v2_config, [](const v2Config& c) {
        // The flag follows the parity of the record's own version field, so the input can reach
        // both settings. Only the length of the written image is checked.
        fuzzing::require(write_v3_config(v3_config_from(c, c.version % 2 == 0)).size() == kConverterConfigSize,
                         "a converted configuration has 4501 bytes");
      });
      break;
    case 3:
      check<v2Node>(image, kV2NodeSize, read_v2_node, write_v2_node, [](const v2Node& n) {
        const NODE out = nodecopy(n);
        // A node is copied in memory and not written, so the check is on the text lengths, even
        // when the old fields have no terminator.
        fuzzing::require(out.name.size() <= 35 && out.domain.size() <= 23, "a copied node stays in its bounds");
      });
      break;
    case 4:
      check<v1::echo>(image, v1::kEchoSize, v1::read_echo, v1::write_echo, [](const v1::echo& e) {
        v2echo out;
        // Version 1 records go up one step only, so the result is read back with the version 2
        // reader and not carried on to version 3.
        fuzzing::require(read_v2_echo(write_v2_echo(v2_echo_from(e)), out) && out.version == 2,
                         "a converted version 1 echo reads back as version 2");
      });
      break;
    case 5:
      check<v1::group>(image, v1::kGroupSize, v1::read_group, v1::write_group, [](const v1::group& g) {
        v2group out;
        fuzzing::require(read_v2_group(write_v2_group(v2_group_from(g)), out) && out.network.size() <= 17,
                         "a converted version 1 group reads back with its network cut");
      });
      break;
    case 6:
      check<v1::Config>(image, v1::kConfigSize, v1::read_config, v1::write_config, [](const v1::Config& c) {
        // This result is written in the short version 2 layout, whose size constant differs from
        // the one case 2 uses.
        fuzzing::require(write_short_v2_config(v2_config_from(c)).size() == kV2ShortConfigSize,
                         "a converted version 1 configuration has 3528 bytes");
      });
      break;
  }
  return 0;
}
