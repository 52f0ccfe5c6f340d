// An AREAS.BBS-style file comes from the keeper's tosser setup, in any state. The input is
// that file; it is read for every area (LIST !file) and for the areas of one node (LIST #node).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "publish/list_selection.h"
#include "core/context.h"

namespace vellomar {
namespace {

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void check_tags(const AreaTagTable& tags) {
  fuzzing::require(tags.size() <= kTagTableLimit, "at most 499 tags are kept");
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::string_view tag = tags.tag(i);
    fuzzing::require(!tag.empty() && tag.size() < kTagSlotWidth, "a kept tag has 1 to 34 characters");
    for (char c : tag) fuzzing::require(!is_blank(c) && c != '\0', "a kept tag is one word");
  }
}

// The node's areas are some of all the areas, in the same order.
bool in_order_within(const AreaTagTable& part, const AreaTagTable& whole) {
  std::size_t w = 0;
  for (std::size_t p = 0; p < part.size(); ++p) {
    while (w < whole.size() && whole.tag(w) != part.tag(p)) ++w;
    if (w == whole.size()) return false;
    ++w;
  }
  return true;
}

}  // namespace
}  // namespace vellomar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vellomar;
  testing::TestContext& t = fuzzing::fresh_context();
  Context& ctx = *t.ctx;
  ctx.cfg.ListKeeper.zone = 2;
  t.write("AREAS.BBS", fuzzing::as_text(data, size));

  AreaTagTable all;
  fuzzing::require(collect_areafile_tags(ctx, "", all) == 0, "an existing areas file is read");
  check_tags(all);
  AreaTagTable named;
  fuzzing::require(collect_areafile_tags(ctx, "areas.bbs", named) == 0, "the file is found in any letter case");
  fuzzing::require(named.size() == all.size(), "the same file gives the same tags");

  for (std::string_view address : {"2:250/100", "250/0", "1:2/3.4@fidonet", ""}) {
    AreaTagTable linked;
    fuzzing::require(collect_node_tags(ctx, address, linked) == 0, "the node's areas are read");
    check_tags(linked);
    if (!all.full()) {
      fuzzing::require(in_order_within(linked, all), "a node's areas are areas of the file, in its order");
    }
  }
  return 0;
}
