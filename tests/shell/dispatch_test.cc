// The command line: matching command words, scanning options, the folder check.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/command_table.h"
#include "core/context.h"
#include "shell/ensure_folder.h"
#include "shell/exit.h"
#include "core/logs.h"
#include "shell/short_options.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::TestContext;

void set_args(Context& ctx, const std::vector<std::string>& words) {
  ctx.args = CommandLine{};
  ctx.args.parmv[0].assign("vellomar");
  for (std::size_t i = 0; i < words.size(); ++i) ctx.args.parmv[i + 1].assign(words[i]);
  ctx.args.argc = static_cast<int>(words.size()) + 1;
}

std::string row_for(std::string_view command) {
  for (const CommandRow& row : verbose_commands()) {
    if (command_matches(row, command)) return row.word;
  }
  return "";
}

TEST(CommandTable, HasItsThirtyFourRowsInOrder) {
  const auto rows = verbose_commands();
  ASSERT_EQ(rows.size(), 34u);
  EXPECT_STREQ(rows[0].word, "?");
  EXPECT_STREQ(rows[11].word, "LIST");
  EXPECT_STREQ(rows[28].word, "AUTO");
  EXPECT_STREQ(rows[33].word, "REDATE");
  ASSERT_EQ(second_commands().size(), 3u);
  EXPECT_STREQ(second_commands()[1].word, "DATABASE");
}

TEST(CommandTable, AWordMatchesWhenTheCommandBeginsWithIt) {
  struct Case { const char* command; const char* row; };
  const Case cases[] = {
      {"adding", "ADD"}, {"LISTX", "LIST"}, {"list", "LIST"}, {"Display", "DISPLAY"},
      {"LIS", ""},       {"", ""},          {"XLIST", ""},    {"history", "HISTORY"},
  };
  for (const Case& c : cases) EXPECT_EQ(row_for(c.command), c.row) << c.command;
}

TEST(CommandLine, JoinedLineIsUpperCaseWithSingleBlanks) {
  TestContext t;
  set_args(*t.ctx, {"list", "@hobby", "/pass"});
  EXPECT_EQ(t.ctx->args.joined(), "LIST @HOBBY /PASS");
}

TEST(VerboseDispatch, UnknownWordPrintsALineFeedAndABlank) {
  TestContext t;
  set_args(*t.ctx, {"FROB"});
  EXPECT_EQ(verbose_dispatch(*t.ctx), 1);
  EXPECT_EQ(t.terminal.output, "\n ");
}

TEST(VerboseDispatch, PasswordsWithAQuestionMarkPrintsItsHelpThenAsks) {
  TestContext t("y");
  set_args(*t.ctx, {"PASSWORDS", "?"});
  EXPECT_EQ(verbose_dispatch(*t.ctx), 0);
  EXPECT_EQ(t.terminal.output,
            "PASSWORDS <filespec> [/O] [/N] [/U] = import passwords,\t\t/Overwrite, /Update, /NonStop.\n"
            "\nPress 'Y' to show passwords\n");
  EXPECT_TRUE(t.ctx->args.show_passwords);
}

TEST(VerboseDispatch, KeyWaitsTakeOneKeyAndLeaveTheNextCommandsTyped) {
  TestContext t("nLIST\r");
  set_args(*t.ctx, {"PASSWORDS", "?"});
  EXPECT_EQ(verbose_dispatch(*t.ctx), 0);
  EXPECT_FALSE(t.ctx->args.show_passwords);
  EXPECT_TRUE(t.terminal.key_waiting());
  EXPECT_EQ(t.terminal.read_key(), 'L');

  TestContext usage(std::string_view("\0HIST", 5));  // an extended key at the page break, then more typing
  set_args(*usage.ctx, {"?", "X"});
  EXPECT_EQ(verbose_dispatch(*usage.ctx), 0);
  EXPECT_NE(usage.terminal.output.find("\n - any key - \rCOPY <spec>"), std::string::npos);
  EXPECT_EQ(usage.terminal.read_key(), 'I');
}

struct OptionCase {
  std::vector<std::string> words;
  std::string expected;  // letters, with the argument in brackets
  std::string errors;
};

std::string scanned(Context& ctx) {
  std::string out;
  for (const ParsedOption& o : scan_short_options(ctx)) {
    out += o.letter;
    if (!o.argument.empty()) out += "[" + o.argument + "]";
  }
  return out;
}

TEST(ShortOptions, ScanFollowsTheOptionRules) {
  const OptionCase cases[] = {
      {{"-gw"}, "gw", ""},
      {{"-G", "-S"}, "gs", ""},
      {{"-dCOOKING"}, "d[COOKING]", ""},
      {{"-d", "COOKING", "-s"}, "d[COOKING]s", ""},
      {{"-sfECHO", "-l"}, "sf[ECHO]l", ""},
      {{"-s", "LIST", "-l"}, "s", ""},
      {{"-s", "-", "-l"}, "s", ""},
      {{"-s", "--", "-l"}, "s", ""},
      {{"-x"}, "", "vellomar: illegal option -- x\n"},
      {{"-x", "-s"}, "", "vellomar: illegal option -- x\n"},
      {{"-xs"}, "?s", "vellomar: illegal option -- x\n"},
      {{"-d"}, "?", "vellomar: options requires an argument -- d\n"},
      {{"-:s"}, "?s", "vellomar: illegal option -- :\n"},
  };
  for (const OptionCase& c : cases) {
    TestContext t;
    set_args(*t.ctx, c.words);
    EXPECT_EQ(scanned(*t.ctx), c.expected) << c.words[0];
    EXPECT_EQ(t.terminal.errors, c.errors) << c.words[0];
  }
}

// The error output of a scripted terminal lives in the dying process; this shows it on the
// real error output, where the death test reads it.
const std::string* g_dying_errors = nullptr;
void show_dying_errors() { std::fputs(g_dying_errors->c_str(), stderr); }

TEST(ExitWithErrorlevel, ReportsTheSystemErrorTheNoteAndTheCodeThenEnds) {
  TestContext t;
  ASSERT_EQ(open_error_log(*t.ctx), 0);
  EXPECT_EXIT(
      {
        g_dying_errors = &t.terminal.errors;
        std::atexit(show_dying_errors);
        errno = ENOENT;
        exit_with_errorlevel(*t.ctx, "pick_list", "no memory for", 162);
      },
      ::testing::ExitedWithCode(162),
      "^\r\nSystem No such file or directorypick_list: no memory for 162\r\nExiting with errorlevel 162\r\n$");
  EXPECT_NE(t.read("ERROR.LOG").find("  pick_list: no memory for 162\r\n"), std::string::npos);
}

TEST(EnsureFolder, MakesAMissingFolderAndEndsThePathInOneBackslash) {
  TestContext t("\r");
  std::string path = "INBOUND\\\\";
  ensure_folder(*t.ctx, path);
  EXPECT_EQ(path, "INBOUND\\");
  EXPECT_TRUE(std::filesystem::is_directory(t.dir.file("INBOUND")));
  EXPECT_NE(t.terminal.output.find("Directory INBOUND not found. Create (Y/n)?   Making directory INBOUND"),
            std::string::npos)
      << t.terminal.output;
}

TEST(EnsureFolder, LeavesAnExistingFolderAndHonoursNo) {
  TestContext t("n");
  std::filesystem::create_directory(t.dir.file("MAIL"));
  std::string existing = "MAIL";
  ensure_folder(*t.ctx, existing);
  EXPECT_EQ(existing, "MAIL\\");
  EXPECT_EQ(t.terminal.output, "");

  std::string declined = "OTHER\\";
  ensure_folder(*t.ctx, declined);
  EXPECT_EQ(declined, "OTHER\\");
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("OTHER")));

  std::string empty;
  ensure_folder(*t.ctx, empty);
  EXPECT_EQ(empty, "");
  std::string only_backslashes = "\\\\";
  ensure_folder(*t.ctx, only_backslashes);
  EXPECT_EQ(only_backslashes, "");
}

}  // namespace
}  // namespace vellomar
