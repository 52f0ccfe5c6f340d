// The command line: matching command words, scanning options, the folder check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/command_table.h"
#include "core/context.h"
#include "shell/ensure_folder.h"
#include "shell/exit.h"
#include "core/logs.h"
#include "shell/short_options.h"
#include "tests/support/command_lines.h"
#include "tests/support/test_context.h"

namespace vellomar {
namespace {

using testing::command_line;
using testing::TestContext;

// Gives the first row that matches, so the order of the table decides if several would, and an
// empty string if none does.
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

// The table word must be a prefix of what was typed, not the other way round: "LISTX" finds LIST,
// but the shortened "LIS" finds nothing. Case is ignored, and an empty command matches no row.
TEST(CommandTable, AWordMatchesWhenTheCommandBeginsWithIt) {
  struct Case { const char* command; const char* row; };
  const Case cases[] = {
      {"adding", "ADD"}, {"LISTX", "LIST"}, {"list", "LIST"}, {"Display", "DISPLAY"},
      {"LIS", ""},       {"", ""},          {"XLIST", ""},    {"history", "HISTORY"},
  };
  for (const Case& c : cases) EXPECT_EQ(row_for(c.command), c.row) << c.command;
}

// A row without a handler must carry the name of its part in not_built, because the dispatcher
// builds its message from that text and then returns 1.
TEST(CommandTable, EveryPartNotBuiltYetSaysSoPlainly) {
  int placeholders = 0;
  for (const CommandRow& row : verbose_commands()) {
    if (row.handler != nullptr) continue;
    ++placeholders;
    ASSERT_NE(row.not_built, nullptr) << row.word;
    TestContext t;
    const OrEnd<int> ran = verbose_dispatch(*t.ctx, command_line({row.word}));
    EXPECT_TRUE(ran == 1) << row.word;
    EXPECT_EQ(t.terminal.output, std::string("\n") + row.not_built + " is not available yet in this version of Vellomar.\n")
        << row.word;
  }
  // Keeps the loop from passing with nothing checked. It fails once every row has a handler.
  EXPECT_GT(placeholders, 0);
}

TEST(CommandLine, JoinedLineIsUpperCaseWithSingleBlanks) {
  TestContext t;
  const CommandLine t_args = command_line({"list", "@hobby", "/pass"});
  EXPECT_EQ(t_args.joined(), "LIST @HOBBY /PASS");
}

TEST(VerboseDispatch, UnknownWordPrintsALineFeedAndABlank) {
  TestContext t;
  const CommandLine t_args = command_line({"FROB"});
  EXPECT_EQ(verbose_dispatch(*t.ctx, t_args), 1);
  EXPECT_EQ(t.terminal.output, "\n ");
}

TEST(VerboseDispatch, PasswordsWithAQuestionMarkPrintsItsHelpThenAsks) {
  // The prompt names a capital Y, but the small letter is accepted as well.
  TestContext t("y");
  const CommandLine t_args = command_line({"PASSWORDS", "?"});
  EXPECT_EQ(verbose_dispatch(*t.ctx, t_args), 0);
  EXPECT_EQ(t.terminal.output,
            "PASSWORDS <filespec> [/O] [/N] [/U] = import passwords,\t\t/Overwrite, /Update, /NonStop.\n"
            "\nPress 'Y' to show passwords\n");
  EXPECT_TRUE(t.ctx->switches.show_passwords);
}

// A wait for a key must take one key and leave the rest of the input alone: "n" answers the
// question, and "LIST" stays queued for whatever reads next.
TEST(VerboseDispatch, KeyWaitsTakeOneKeyAndLeaveTheNextCommandsTyped) {
  TestContext t("nLIST\r");
  const CommandLine t_args = command_line({"PASSWORDS", "?"});
  EXPECT_EQ(verbose_dispatch(*t.ctx, t_args), 0);
  EXPECT_FALSE(t.ctx->switches.show_passwords);
  EXPECT_TRUE(t.terminal.key_waiting());
  EXPECT_EQ(t.terminal.read_key(), 'L');

  // The length 5 is needed because the text begins with a NUL. That NUL and the 'H' form one
  // extended key, so the wait must take both, and the next key read is 'I'.
  TestContext usage(std::string_view("\0HIST", 5));  // an extended key at the page break, then more typing
  const CommandLine usage_args = command_line({"?", "X"});
  EXPECT_EQ(verbose_dispatch(*usage.ctx, usage_args), 0);
  EXPECT_THAT(usage.terminal.output, ::testing::HasSubstr("\n - any key - \rCOPY "));
  EXPECT_EQ(usage.terminal.read_key(), 'I');
}

struct OptionCase {
  std::vector<std::string> words;
  std::string expected;  // letters, with the argument in brackets
  std::string errors;
};

// Writes the parsed options as one short string, so a case can compare letters, order and
// arguments at once.
std::string scanned(Context& ctx, const CommandLine& args) {
  std::string out;
  for (const ParsedOption& o : scan_short_options(ctx, args)) {
    out += o.letter;
    if (!o.argument.empty()) out += "[" + o.argument + "]";
  }
  return out;
}

// A letter that takes an argument uses the rest of its word, or the next word if nothing is left:
// "-dCOOKING" and "-d COOKING" give the same. Scanning ends at the first plain word, at "-" and at
// "--". An illegal letter inside a word gives "?" and scanning goes on, as in "-xs", but as the
// last letter of its word it ends the scan with nothing added, so "-x -s" gives no options.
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
    const CommandLine t_args = command_line(c.words);
    EXPECT_EQ(scanned(*t.ctx, t_args), c.expected) << c.words[0];
    EXPECT_EQ(t.terminal.errors, c.errors) << c.words[0];
  }
}

TEST(FatalEnd, ReportsTheSystemErrorTheNoteAndTheCodeInOrder) {
  TestContext t;
  // The log has to be open before the end is reported, since the note is expected in ERROR.LOG as
  // well as on the terminal.
  ASSERT_EQ(open_error_log(*t.ctx), 0);
  // Carries the system error, the place, the note and the code 162, which finish_fatal_end prints
  // in that order and returns as the exit code.
  const FatalEnd end = errorlevel_end(Status::io_error("PICK", ENOENT), "pick_list", "no memory for", 162);
  EXPECT_EQ(finish_fatal_end(*t.ctx, end), 162);
  EXPECT_EQ(t.terminal.errors,
            "\r\nSystem No such file or directorypick_list: no memory for 162\r\nExiting with errorlevel 162\r\n");
  EXPECT_THAT(t.read("ERROR.LOG"), ::testing::HasSubstr("  pick_list: no memory for 162\r\n"));
}

// Enter alone takes the default, yes. The two trailing backslashes are removed for the question
// and the new folder, and a single one is put back on the path.
TEST(EnsureFolder, MakesAMissingFolderAndEndsThePathInOneBackslash) {
  TestContext t("\r");
  std::string path = "INBOUND\\\\";
  ASSERT_FALSE(ensure_folder(*t.ctx, path).ended());
  EXPECT_EQ(path, "INBOUND\\");
  EXPECT_TRUE(std::filesystem::is_directory(t.dir.file("INBOUND")));
  EXPECT_THAT(t.terminal.output, ::testing::HasSubstr("Directory INBOUND not found. Create (Y/n)?   Making directory INBOUND"))
      << t.terminal.output;
}

TEST(EnsureFolder, LeavesAnExistingFolderAndHonoursNo) {
  // The only scripted key is meant for the second folder. The first exists, so it must be accepted
  // without a question, as the empty output shows.
  TestContext t("n");
  std::filesystem::create_directory(t.dir.file("MAIL"));
  std::string existing = "MAIL";
  ASSERT_FALSE(ensure_folder(*t.ctx, existing).ended());
  EXPECT_EQ(existing, "MAIL\\");
  EXPECT_EQ(t.terminal.output, "");

  // Answering no is not an end of the program: the call returns normally, no folder is made, and
  // the path keeps its backslash.
  std::string declined = "OTHER\\";
  ASSERT_FALSE(ensure_folder(*t.ctx, declined).ended());
  EXPECT_EQ(declined, "OTHER\\");
  EXPECT_FALSE(std::filesystem::exists(t.dir.file("OTHER")));

  std::string empty;
  ASSERT_FALSE(ensure_folder(*t.ctx, empty).ended());
  EXPECT_EQ(empty, "");
  // With its backslashes removed nothing is left, so the path becomes empty and does not turn into
  // a lone backslash, which would name the root.
  std::string only_backslashes = "\\\\";
  ASSERT_FALSE(ensure_folder(*t.ctx, only_backslashes).ended());
  EXPECT_EQ(only_backslashes, "");
}

}  // namespace
}  // namespace vellomar
