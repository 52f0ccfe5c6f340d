// Every word each layout writes for each restriction flag, and every keyword of the format
// files: one table each, so a changed word anywhere fails a row.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/context.h"
#include "core/text_stream.h"
#include "editing/edit_screen.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "tests/console/virtual_screen.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

// Builds a record with chosen restriction flags, passes it through the long, form, format-file and
// edit-screen layouts, and compares the exact wording. A helper for each layout cuts the output
// down to its flags part. Where the long, form or screen helper cannot find what it relies on, it
// returns a sentence saying so, which then appears in the failed comparison.
ECHO flagged(std::uint8_t flags) {
  ECHO e;
  e.version = kRecordVersion;
  e.areatag.assign("FLAGS");
  e.ActiveStatus = kStatusActive;
  e.RestFlag = flags;
  return e;
}

// Each call gets a fresh context, so no state carries over from one row to the next.
std::string written(int (*layout)(Context&, TextStream&), const ECHO& e) {
  TestContext t;
  t.ctx->current_echo = e;
  StringStream out;
  (void)layout(*t.ctx, out);
  return out.str();
}

// What a layout shows of the flags alone.
std::string long_flags(const ECHO& e) {
  const std::string text = written(long_entry, e);
  // Both searches start at a line break, so the cut keeps the break before "Flags:" and drops the
  // one before "Notes:".
  const std::size_t from = text.find("\n     Flags:"), to = text.find("\n     Notes:");
  if (from == std::string::npos || to == std::string::npos) return "no flags line in: " + text;
  return text.substr(from, to - from);
}
std::string form_flags(const ECHO& e) {
  const std::string bare = "\nTAGname FLAGS\nTITLe   \nMODerator ";
  const std::string text = written(form_entry, e);
  // rfind with position 0 tests only the start of the text. Whatever follows the bare form is
  // returned whole, so extra output after the restrictions fails the row too.
  if (text.rfind(bare, 0) != 0) return "not a bare form: " + text;
  return text.substr(bare.size());
}
std::string format_flags(const ECHO& e) {
  TestContext t;
  t.ctx->current_echo = e;
  // The "|" right after the keyword marks where its expansion ends, so a stray trailing blank
  // would show up in the comparison.
  FormatBuffer buffer{"%REST|"};
  StringStream out;
  (void)like_entry(*t.ctx, buffer, out);
  return out.str();
}
// The edit screen's flags row, as the keeper sees it while the form waits for a key.
std::string edit_screen_flags(const ECHO& e) {
  TestContext t("\x1b", true);
  testing::CapturingTerminal snap(t.terminal);
  // A second context shares the file system, clock and runner of t but writes to snap, which is
  // what lets the screen be rebuilt as it stood at a key read.
  Context c(*t.fs, t.clock, snap, t.runner);
  c.current_echo = e;
  (void)edit_screen(c);
  // Without this check, the index key_reads() - 1 below would refer to a read that never happened.
  if (snap.key_reads() == 0) return "the edit screen took no key";
  const std::string row = testing::screen_at_read(snap, snap.key_reads() - 1).row(10);
  // On an all-blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is
  // an empty string.
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

TEST(RestrictionWords, EveryLayoutNamesEveryFlag) {
  struct Case {
    const char* layout;
    std::function<std::string(const ECHO&)> show;
    std::uint8_t flags;
    std::string expected;
  };
  // The words cannot be shared between layouts: the real-names flag is "<Real Names Only>" in the
  // long entry, "/REAL" in the form and "<Real Names>" in the other two.
  const Case cases[] = {
      {"long", long_flags, kRestMembers, "\n     Flags: <Membership Req>"},
      {"long", long_flags, kRestSysops, "\n     Flags: <Sysops Only>"},
      {"long", long_flags, kRestModApproval, "\n     Flags: <Mod Perm Req>"},
      {"long", long_flags, kRestReadOnly, "\n     Flags: <Read Only>"},
      {"long", long_flags, kRestRealNames, "\n     Flags: <Real Names Only>"},
      {"form", form_flags, kRestMembers, "\nRESTrictions /MEMber"},
      {"form", form_flags, kRestSysops, "\nRESTrictions /SYSop"},
      {"form", form_flags, kRestModApproval, "\nRESTrictions /MOD-apvl"},
      {"form", form_flags, kRestReadOnly, "\nRESTrictions /ACC"},
      {"form", form_flags, kRestRealNames, "\nRESTrictions /REAL"},
      {"format file", format_flags, kRestMembers, " <Membership Req>|"},
      {"format file", format_flags, kRestSysops, " <Sysops Only>|"},
      {"format file", format_flags, kRestModApproval, " <Mod Perm Req>|"},
      {"format file", format_flags, kRestReadOnly, " <Read Only>|"},
      {"format file", format_flags, kRestRealNames, " <Real Names>|"},
      {"edit screen", edit_screen_flags, kRestMembers, " Flags: <Membership Req>"},
      {"edit screen", edit_screen_flags, kRestSysops, " Flags: <Sysops Only>"},
      {"edit screen", edit_screen_flags, kRestModApproval, " Flags: <Mod Perm Req>"},
      {"edit screen", edit_screen_flags, kRestReadOnly, " Flags: <Read Only>"},
      {"edit screen", edit_screen_flags, kRestRealNames, " Flags: <Real Names>"},
  };
  for (const Case& c : cases) {
    // The flags are a std::uint8_t, which a stream would print as a character; int{} makes the
    // message show a number.
    EXPECT_EQ(c.show(flagged(c.flags)), c.expected) << c.layout << ", flag " << int{c.flags};
  }
}

TEST(RestrictionWords, AllFlagsStandInBitOrder) {
  // 0x1F is binary 11111, so the five lowest bits are set together and the expected texts carry
  // all five words.
  const ECHO e = flagged(0x1F);
  EXPECT_EQ(long_flags(e),
            "\n     Flags: <Membership Req> <Sysops Only> <Mod Perm Req> <Read Only> <Real Names Only>");
  EXPECT_EQ(form_flags(e), "\nRESTrictions /MEMber /SYSop /MOD-apvl /ACC /REAL");
  EXPECT_EQ(format_flags(e), " <Membership Req> <Sysops Only> <Mod Perm Req> <Read Only> <Real Names>|");
  EXPECT_EQ(edit_screen_flags(e), " Flags: <Membership Req> <Sysops Only> <Mod Perm Req> <Read Only> <Real Names>");
}

}  // namespace
}  // namespace vellomar
