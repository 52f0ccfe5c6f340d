// The whole program from its command line: start-up order, usage, checks and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/byte_image.h"
#include "tests/support/records.h"

namespace vellomar::testing {
namespace {

// Runs the built program as a separate process in a temporary folder and checks its exit code, its
// two output streams and the files it leaves there. A test first writes a database or
// configuration if it needs one, then starts the program through run, then reads the files back.
// GoogleTest builds a new fixture for each test, so nothing carries over between tests, but
// several runs inside one test share the folder. A later run therefore sees the configuration,
// database and log left by an earlier one, and some tests depend on that order.
class Startup : public ::testing::Test {
 protected:
  TempDir dir;

  // Starts a new process with the temporary folder as its place of work; keys is the text handed
  // over as keyboard input, empty unless a test has prompts to answer.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "") {
    return run_program(dir.path(), "vellomar", args, keys);
  }
  // Replaces the whole file, so a test can overwrite a configuration that an earlier run has
  // already created. Binary mode keeps the record bytes exactly as given.
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir.file(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that can't be opened reads as an empty string, so an empty result doesn't prove that
  // the file exists; tests that care ask exists as well.
  std::string read(const std::string& name) {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) { return std::filesystem::exists(dir.file(name)); }

  // The version defaults to 3, the one the start-up check accepts; passing 2 gives a record that
  // makes the program refuse the database.
  static ECHO echo(const char* tag, const char* title, std::int8_t version = 3) {
    ECHO e;
    e.version = version;
    e.areatag.assign(tag);
    e.ShortDesc.assign(title);
    return e;
  }
  void write_database(const std::vector<ECHO>& echoes, std::size_t extra_bytes = 0) {
    // Inside this namespace testing:: means vellomar::testing, which is why the GoogleTest
    // matchers are written with a leading ::testing.
    write("VELLOMAR.DAT", testing::as_bytes(testing::database_bytes(echoes, std::string(extra_bytes, '\x5A'))));
  }
};

TEST_F(Startup, QuestionMarkShowsTheVerboseUsageWithoutTouchingTheFolder) {
  const ProgramRun r = run({"?", "LIST"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nVerbose usage: Vellomar <arguments> [options]"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("\n - any key - \rCOPY "));  // the second page after the pause
  EXPECT_THAT(r.out, ::testing::HasSubstr(" <database> [/U|/S|/A] [/D] [/P]\n"));
  EXPECT_THAT(r.out, ::testing::HasSubstr("   No options displays interactive menu\n"));
  // Usage is answered before the configuration and the log are created, so asking for help in an
  // empty folder leaves neither behind.
  EXPECT_FALSE(exists("VELLOMAR.CFG"));
  EXPECT_FALSE(exists("VELLOMAR.LOG"));
}

TEST_F(Startup, AWordFollowedByAQuestionMarkPrintsItsHelpLineOnly) {
  const ProgramRun r = run({"list", "?"});
  EXPECT_EQ(r.exit_code, 0);
  // The lower-case word still finds its entry, and that entry runs over two lines. The next two
  // checks make sure that neither another word's help nor the full usage comes with it.
  EXPECT_THAT(r.out, ::testing::HasSubstr("LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE\n\t  |UNLISTED"));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("DROP <areatag>")));
  EXPECT_THAT(r.out, ::testing::Not(::testing::HasSubstr("Verbose usage")));
  EXPECT_FALSE(exists("VELLOMAR.CFG"));
}

TEST_F(Startup, ArgumentsOfFortyCharactersAreRefused) {
  const ProgramRun too_long = run({"DISPLAY", std::string(40, 'A')});
  EXPECT_EQ(too_long.exit_code, 1);
  // The comparison is exact: the refusal is the only thing printed, and it comes before any
  // configuration is written. 40 characters are refused and 39 pass.
  EXPECT_EQ(too_long.out, "\n\aArgument too long\n");
  EXPECT_FALSE(exists("VELLOMAR.CFG"));

  const ProgramRun fits = run({"DISPLAY", std::string(39, 'A')});
  EXPECT_EQ(fits.exit_code, 0);
  EXPECT_THAT(fits.out, ::testing::Not(::testing::HasSubstr("Argument too long")));
}

// Points the harness at another folder of programs for one scope.
class BinaryDirOverride {
 public:
  explicit BinaryDirOverride(const std::string& dir) {
    // The old value is copied before setenv, because changing the variable may invalidate the
    // pointer that getenv returned. Both assignments hang on the if through the comma.
    if (const char* old = std::getenv("VELLOMAR_BINARY_DIR"); old != nullptr) saved_ = old, had_ = true;
    setenv("VELLOMAR_BINARY_DIR", dir.c_str(), 1);
  }
  ~BinaryDirOverride() {
    // A variable that was not set before is removed again instead of being left as an empty
    // string; had_ tells these two cases apart.
    if (had_) {
      setenv("VELLOMAR_BINARY_DIR", saved_.c_str(), 1);
    } else {
      unsetenv("VELLOMAR_BINARY_DIR");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST_F(Startup, AProgramPathLongerThanASlotStillStartsAndIsNamedWhole) {
  TempDir bin;
  const std::string folder = bin.file("programs-installed-in-a-rather-deep-folder");
  std::filesystem::create_directory(folder);
  // The link must be made before the override below, while binary_dir still names the real
  // programs. The target is made absolute because a relative one would be resolved from the link's
  // own folder.
  std::filesystem::create_symlink(std::filesystem::absolute(binary_dir() + "/vellomar"), folder + "/vellomar");
  const std::string program = folder + "/vellomar";
  // Guards the premise of the test: the folder name alone has 42 characters, so the path is past
  // the 40 that an ordinary argument is refused at, wherever the temporary folder lies.
  ASSERT_GE(program.size(), 40u);
  // Declared after bin, so it is destroyed first and the variable is restored before the temporary
  // folder goes away.
  BinaryDirOverride use(folder);

  const ProgramRun help = run({"list", "?"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, ::testing::Not(::testing::HasSubstr("Argument too long")));
  EXPECT_THAT(help.out, ::testing::HasSubstr("LIST <SHORT|LONG|LIKE <format file>|OUTDATED|DELETED|ACTIVE\n"));

  const ProgramRun letter = run({"-x"});
  EXPECT_EQ(letter.exit_code, 0);
  // The exact match shows that the long path is neither refused nor cut when the program names
  // itself in a message.
  EXPECT_EQ(letter.err, program + ": illegal option -- x\n");
}

TEST_F(Startup, TheFirstRunInAnEmptyFolderWritesTheDefaults) {
  const ProgramRun r = run({"AUTO"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read("VELLOMAR.CFG").size(), kConfigSize);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("MAIL")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("RULES")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("RCVD")));
  // Existence is checked separately, since the size of 0 below would also be reported for a
  // missing file.
  EXPECT_TRUE(exists("VELLOMAR.DAT"));
  EXPECT_EQ(read("VELLOMAR.DAT").size(), 0u);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nNo entries in selected database"));

  const std::string log = read("VELLOMAR.LOG");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(0, 2), "\r\n");
  EXPECT_THAT(log, ::testing::HasSubstr("  Vellomar Version 3.48 System Log File\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("  Executing verbose options AUTO\r\n"));
  EXPECT_THAT(read("ERROR.LOG"), ::testing::HasSubstr("  Vellomar Version 3.48 System Error Log\r\n"));
}

TEST_F(Startup, AnOldDatabaseEndsTheRunUnlessTheCheckIsSwitchedOff) {
  write_database({echo("OLD_ECHO", "From version 2", 2)});
  const std::string before = read("VELLOMAR.DAT");
  const ProgramRun refused = run({"-fOLD_ECHO"});
  EXPECT_EQ(refused.exit_code, 13);
  EXPECT_THAT(refused.out, ::testing::HasSubstr("This is not a version 3 database"));
  EXPECT_THAT(refused.out, ::testing::HasSubstr("You need to update files with kestrel\n"));
  // A refused database must stay byte for byte as it was, so that it can still be converted.
  EXPECT_EQ(read("VELLOMAR.DAT"), before);

  // The same version 2 database is still in place; with x/tx on the command line the run gets past
  // the version check and ends with 0.
  const ProgramRun skipped = run({"-fold_echo", "x/tx"});
  EXPECT_EQ(skipped.exit_code, 0);
  EXPECT_THAT(skipped.out, ::testing::Not(::testing::HasSubstr("This is not a version")));
}

TEST_F(Startup, AConfigurationOfAnotherVersionEndsTheRun) {
  CFG old;
  old.version = 2;
  write("VELLOMAR.CFG", write_config_record(old));
  const ProgramRun r = run({"AUTO"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, ::testing::HasSubstr("Need to update files with kestrel\n (config = 2; this version = 3)"));
  // The configuration's version is checked before the database and the mail folder are created, so
  // a refused run leaves neither.
  EXPECT_FALSE(exists("VELLOMAR.DAT"));
  EXPECT_FALSE(exists("MAIL"));
}

TEST_F(Startup, ADatabaseThatCannotBeCreatedEndsTheRunWithCodeOne) {
  CFG cfg = default_config();
  // The folder NOWHERE does not exist. The program reports the failure on the screen and in its
  // log, and does not create the missing folder to make the path work.
  cfg.database.assign("NOWHERE\\ECHOES.DAT");
  write("VELLOMAR.CFG", write_config_record(cfg));
  const ProgramRun r = run({"LIST"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.out, ::testing::HasSubstr("Error encountered while opening NOWHERE\\ECHOES.DAT")) << r.out;
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("  Error encountered while opening NOWHERE\\ECHOES.DAT\r\n"));
  EXPECT_FALSE(exists("NOWHERE"));
}

TEST_F(Startup, FindOptionMatchesTagsWithoutRegardToCase) {
  write_database({echo("FIRST", "One"), echo("COOKING", "Recipes and kitchen talk")}, 100);
  // The argument may be joined to its letter or follow as the next word. The log writes both forms
  // joined, as fcooking and fNOPE.
  const ProgramRun found = run({"-fcooking"});
  EXPECT_EQ(found.exit_code, 0);
  EXPECT_THAT(found.out, ::testing::HasSubstr("\nCOOKING             Recipes and kitchen talk"));

  const ProgramRun missing = run({"-f", "NOPE"});
  EXPECT_THAT(missing.out, ::testing::HasSubstr("Can't find area NOPE\n"));
  const std::string log = read("VELLOMAR.LOG");
  EXPECT_THAT(log, ::testing::HasSubstr("Executing command line options fcooking"));
  EXPECT_THAT(log, ::testing::HasSubstr("Executing command line options fNOPE"));
}

TEST_F(Startup, UnknownWordsAndLettersRunNothing) {
  const ProgramRun word = run({"FROBNICATE"});
  EXPECT_EQ(word.exit_code, 0);
  ASSERT_GE(word.out.size(), 2u);
  EXPECT_EQ(word.out.substr(word.out.size() - 2), "\n ");

  const ProgramRun letter = run({"-x"});
  EXPECT_EQ(letter.exit_code, 0);
  EXPECT_THAT(letter.err, ::testing::HasSubstr(": illegal option -- x\n"));
  EXPECT_THAT(letter.out, ::testing::Not(::testing::HasSubstr("Cryptic usage")));

  // An illegal letter doesn't end the reading of its word: x is rejected, and the ? after it still
  // brings up the usage.
  const ProgramRun inside = run({"-x?"});
  EXPECT_THAT(inside.out, ::testing::HasSubstr("Cryptic usage"));

  const ProgramRun missing_argument = run({"-d"});
  EXPECT_THAT(missing_argument.err, ::testing::HasSubstr(": options requires an argument -- d\n"));
}

// Counts matches that don't overlap, since the search resumes after the end of each one. The part
// must not be empty, or the search would find the same offset for ever.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST_F(Startup, OddCommandLinesEndNormally) {
  const ProgramRun dash = run({"-", "-s"});
  EXPECT_EQ(dash.exit_code, 0);
  EXPECT_EQ(dash.err, "");
  const ProgramRun dashes = run({"--", "-s"});
  EXPECT_EQ(dashes.exit_code, 0);
  EXPECT_EQ(dashes.err, "");
  // One check covers both runs above, as they share the log: neither - nor -- lets the following
  // -s run. It has to come before the -f run below, which does log its option.
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::Not(::testing::HasSubstr("Executing command line options")));

  const ProgramRun empty_word = run({"", "LIST"});
  EXPECT_EQ(empty_word.exit_code, 0);
  ASSERT_GE(empty_word.out.size(), 2u);
  EXPECT_EQ(empty_word.out.substr(empty_word.out.size() - 2), "\n ");
  // The two spaces are the empty first word followed by its separator. LIST comes second here, so
  // it isn't taken as the command.
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("  Executing verbose options  LIST\r\n"));

  const ProgramRun bytes = run({"-f", "\x01\xff\x80"});
  EXPECT_EQ(bytes.exit_code, 0);
  EXPECT_THAT(bytes.out, ::testing::HasSubstr("Can't find area \x01\xff\x80\n"));

  const ProgramRun question = run({"?", "?", "", "-x"});
  EXPECT_EQ(question.exit_code, 0);
  EXPECT_THAT(question.out, ::testing::HasSubstr("\nVerbose usage: Vellomar <arguments> [options]"));
}

TEST_F(Startup, WordsBeyondTheThirtySlotsAreDropped) {
  run({"AUTO"});  // the configuration and the database, so the counts below start at zero
  const std::string options = "  Executing command line options s\r\n";
  std::size_t before = count_of(read("VELLOMAR.LOG"), options);
  // The program's own name takes the first of the thirty slots, which leaves 29 for words. With 31
  // words the last two are dropped, so the count again grows by 29.
  EXPECT_EQ(run(std::vector<std::string>(29, "-s")).exit_code, 0);  // the table's last slot in use
  EXPECT_EQ(count_of(read("VELLOMAR.LOG"), options) - before, 29u);

  before = count_of(read("VELLOMAR.LOG"), options);
  EXPECT_EQ(run(std::vector<std::string>(31, "-s")).exit_code, 0);
  EXPECT_EQ(count_of(read("VELLOMAR.LOG"), options) - before, 29u);

  std::vector<std::string> last_needs_more(28, "-s");
  // The name, 28 times -s and -d fill the 30 slots, so -d loses its argument and must report that
  // instead of reading past the table.
  last_needs_more.insert(last_needs_more.end(), {"-d", "COOKING"});  // COOKING is the 31st word
  const ProgramRun cut = run(last_needs_more);
  EXPECT_EQ(cut.exit_code, 0);
  EXPECT_THAT(cut.err, ::testing::HasSubstr(": options requires an argument -- d\n")) << cut.err;
}

TEST_F(Startup, DisplayPicksTheLayoutFromTheThirdWord) {
  write_database({echo("FIRST", "One"), echo("COOKING", "Recipes and kitchen talk")});
  run({"AUTO"});  // the first run writes the configuration and says so
  const std::string banner_only = run({"AUTO"}).out;

  EXPECT_THAT(run({"DISPLAY", "cooking"}).out, ::testing::HasSubstr("\nCOOKING             \n     Recipes and kitchen talk"));
  EXPECT_THAT(run({"DISPLAY", "cooking", "modupd"}).out, ::testing::HasSubstr("\nTAGname COOKING\nTITLe   Recipes and kitchen talk"));
  EXPECT_THAT(run({"DISPLAY", "COOKING", "Html"}).out, ::testing::HasSubstr("\n<p>\n<a name=\"COOKING\">"));
  // The comparison with a plain AUTO run shows that nothing beyond the usual output is printed,
  // both here and for the unknown tag below, which is noted only in the log.
  EXPECT_EQ(run({"DISPLAY", "cooking", "LIKE"}).out, banner_only);  // no format file named
  EXPECT_EQ(run({"DISPLAY", "NOPE"}).out, banner_only);
  const std::string log = read("VELLOMAR.LOG");
  EXPECT_THAT(log, ::testing::HasSubstr("  Displaying echo cooking\r\n"));
  EXPECT_THAT(log, ::testing::HasSubstr("  Displaying echo NOPE\r\n"));
}

TEST_F(Startup, DeleteWithATagDropsThatEcho) {
  write_database({echo("FIRST", "One"), echo("COOKING", "Recipes and kitchen talk")});
  // The keys answer no to the questions, so the deletion is not announced.
  const ProgramRun r = run({"DELETE", "cooking"}, "NNN");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.out, ::testing::HasSubstr("\nAnnounce the deletion (Y/n)? "));
  EXPECT_THAT(read("VELLOMAR.LOG"), ::testing::HasSubstr("  Deleting echo cooking\r\n"));
  const std::string bytes = read("VELLOMAR.DAT");
  // Dropping an echo keeps its record: the file still holds two, and only the second one's
  // ActiveStatus changes, to 2. The size is asserted first because the reads below index into
  // these bytes.
  ASSERT_EQ(bytes.size(), 2 * kEchoSize);
  ECHO first, second;
  ASSERT_TRUE(read_echo_record({reinterpret_cast<const std::uint8_t*>(bytes.data()), kEchoSize}, first));
  ASSERT_TRUE(read_echo_record({reinterpret_cast<const std::uint8_t*>(bytes.data()) + kEchoSize, kEchoSize}, second));
  EXPECT_EQ(first.ActiveStatus, 0);
  EXPECT_EQ(second.ActiveStatus, 2);
}

TEST_F(Startup, EditOfAMissingTagSaysSoAndWaits) {
  const ProgramRun r = run({"EDIT"});
  EXPECT_EQ(r.exit_code, 0);
  // With no tag given the message has an empty name before the semicolon. The run still ends
  // normally although no key is supplied for the pause.
  EXPECT_THAT(r.out, ::testing::HasSubstr("Can't find area ; get short list and retry\n\n - any key - "));
}

TEST_F(Startup, GarbageFilesNeverCrashTheProgram) {
  std::vector<std::uint8_t> garbage(5000);
  // The cast wraps at 256, so the pattern starts 1, 8, 15 and goes from 253 at index 36 to 4 at
  // index 37.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 7 + 1);
  write("VELLOMAR.DAT", garbage);
  const ProgramRun bad_database = run({"-fANY"});
  EXPECT_EQ(bad_database.exit_code, 13);  // its first byte is not 3

  // The garbage database has to go first, or its version check would end the next run before the
  // short configuration could be judged.
  std::filesystem::remove(dir.file("VELLOMAR.DAT"));
  write("VELLOMAR.CFG", std::vector<std::uint8_t>{3, 'x', 'y'});  // short: the rest keeps the defaults
  const ProgramRun short_config = run({"AUTO"});
  EXPECT_EQ(short_config.exit_code, 0);
  EXPECT_TRUE(exists("VELLOMAR.DAT"));
}

}  // namespace
}  // namespace vellomar::testing
