// The ADD dialogue with scripted answers on a database in a test folder: what each answer
// may hold once stored.
#include "editing/add_dialogue.h"

#include <gtest/gtest.h>

#include <string>

#include "core/database.h"
#include "core/echo_record.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

// Answers longer than their fields: the short description keeps the 70 characters the form
// and the lists show, the names and the origin what their fields hold.
TEST(AddDialogue, KeepsEachAnswerToItsFieldsWidth) {
  TestContext tc;
  tc.write("VELLOMAR.DAT", "");
  ASSERT_EQ(open_database(*tc.ctx, "VELLOMAR.DAT"), 0);
  ASSERT_EQ(build_tag_index(*tc.ctx), 0);
  const std::string desc = std::string(70, 'd') + "EXTRA";
  const std::string name = std::string(35, 'm') + "EXTRA";
  const std::string origin = std::string(35, 'o') + "EXTRA";
  tc.terminal.add_keys("NEW\r" + desc + "\r" + name + "\r" + "\r" "\r" "\r"  // address, email, no co-moderator
                       "\r" "\r" + origin + "\r" + "\r" + "n" "n");         // description, traffic, distribution
  const OrEnd<int> result = add_interactive(*tc.ctx);
  ASSERT_FALSE(result.ended());
  EXPECT_EQ(result.value(), 0);
  ASSERT_EQ(find_echo(*tc.ctx, std::string_view("NEW")), 0) << tc.terminal.output;
  const ECHO& e = tc.ctx->current_echo;
  EXPECT_EQ(e.ShortDesc.str(), std::string(70, 'd'));
  EXPECT_EQ(e.Mod[0].name.str(), std::string(35, 'm'));
  EXPECT_EQ(e.OrigNetw.str(), std::string(35, 'o'));
  EXPECT_FALSE(tc.terminal.key_waiting());
}

}  // namespace
}  // namespace vellomar
