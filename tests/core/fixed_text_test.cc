// A fixed field's text ends at its first terminator wherever that is, also on either side
// of a sixteen-byte block and in the last bytes a block shares with the one before; a
// field without one is all text.
#include <gtest/gtest.h>

#include <string>

#include "core/fixed_text.h"

namespace vellomar {
namespace {

template <std::size_t N>
void check_every_terminator_place() {
  SCOPED_TRACE("width " + std::to_string(N));
  for (std::size_t place = 0; place <= N; ++place) {
    FixedText<N> f;
    f.raw.fill('x');  // no terminator but the one placed, bytes behind it included
    if (place < N) f.raw[place] = '\0';
    if (place + 1 < N) f.raw[N - 1] = '\0';  // a later terminator changes nothing
    EXPECT_EQ(f.view(), std::string(place, 'x')) << "terminator at " << place;
    EXPECT_EQ(f.size(), place);
  }
}

TEST(FixedText, TextEndsAtTheFirstTerminatorOrTheFieldsEnd) {
  check_every_terminator_place<1>();
  check_every_terminator_place<6>();
  check_every_terminator_place<15>();
  check_every_terminator_place<16>();
  check_every_terminator_place<17>();
  check_every_terminator_place<36>();
  check_every_terminator_place<72>();
  check_every_terminator_place<80>();
  check_every_terminator_place<128>();
  check_every_terminator_place<129>();
  check_every_terminator_place<1111>();
}

}  // namespace
}  // namespace vellomar
