// Binary records come from files other programs and older versions wrote. The first input
// byte picks the record (echo, configuration, history entry, node, date), the rest is its
// image. An image of any other size is refused; one of the right size (the rest repeated
// or cut to fit) is read and written back to the very same bytes, unused ones included.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/history.h"
#include "fuzz/fuzz_support.h"

namespace vellomar {
namespace {

std::vector<std::uint8_t> fitted(std::span<const std::uint8_t> bytes, std::size_t size) {
  std::vector<std::uint8_t> image(size, 0);
  for (std::size_t i = 0; i < size && !bytes.empty(); ++i) image[i] = bytes[i % bytes.size()];
  return image;
}

template <typename Record, typename Read, typename Write>
void round_trip(std::span<const std::uint8_t> bytes, std::size_t record_size, Read read, Write write) {
  Record refused{};
  if (bytes.size() != record_size) {
    fuzzing::require(!read(bytes, refused), "an image of the wrong size is refused");
  }
  const std::vector<std::uint8_t> image = fitted(bytes, record_size);
  Record record{};
  fuzzing::require(read(std::span<const std::uint8_t>(image), record), "an image of the right size is read");
  fuzzing::require(write(record) == image, "read then write gives back the same bytes");
  Record again{};
  fuzzing::require(read(std::span<const std::uint8_t>(write(record)), again) && again == record,
                   "the written bytes read back to the same record");
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> image(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0: round_trip<ECHO>(image, kEchoSize, read_echo_record, write_echo_record); break;
    case 1: round_trip<CFG>(image, kConfigSize, read_config_record, write_config_record); break;
    case 2: round_trip<HISTENTRY>(image, kHistEntrySize, read_history_entry, write_history_entry); break;
    case 3: round_trip<NODE>(image, kNodeSize, read_node, write_node); break;
    case 4: round_trip<date>(image, kDateSize, read_date, write_date); break;
  }
  return 0;
}
