// What every File offers on top of its own reads.
#include "platform/file_system.h"

namespace vellomar {

Status File::read_view(std::span<std::uint8_t> scratch, std::span<const std::uint8_t>& bytes) {
  bytes = {};
  std::size_t got = 0;
  while (got < scratch.size()) {
    std::size_t n = 0;
    const Status s = read(scratch.subspan(got), n);
    if (!s.ok()) return s;
    if (n == 0) break;  // the end of the file
    got += n;
  }
  bytes = scratch.first(got);
  return Status();
}

}  // namespace vellomar
