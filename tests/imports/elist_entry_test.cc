// The EList entry reader over small EList blocks written for each case.
#include "imports/elist_entry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_context.h"

namespace vellomar {
namespace {

// Zone given to an address written without one: the co-moderator's 250/101.3 comes out as
// 2:250/101.3.
constexpr std::uint16_t kKeeperZone = 2;
// The order inside the braces is year, day, month, so this is 22 December 2026; date_text prints
// it as 2026-12-22.
const date kToday{2026, 22, 12};

// Fills with blanks up to `width`, and cuts a longer text to it. The entry needs this because the
// origin is a column of 35 characters and " Group:" has to stand right behind it.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// One whole entry, every labelled line present.
std::vector<std::string> standard_entry() {
  // The order matters in two ways. The reader goes through the lines from top to bottom, and the
  // test with two entries picks lines by position: 1 is the tag line, 13 and 14 are the two
  // moderator lines.
  return {
      "| column rule, skipped",
      "FIDO.TEST    TESTKEY",
      "Test echo for the reader   ",
      "A long description, first line.",
      "Status: active, left out",
      "And its second line.",
      "Origin: " + padded("FidoNet", 35) + " Group: TECH",
      "Distribution: Zone 2 backbone  ",
      "Gateways: Internet gateway  ",
      "Language: English",
      "# Nodes: 42   Volume: 10/week   Rule File: FIDOTEST.RUL",
      "Flags: <Mem <Sys <Mod <Read <Real",
      "Notes: Real names only  ",
      "Moderators: John Doe, 2:250/100, john@example.org",
      "co@example.org, Co Moderator, 250/101.3",
      "Last changed: 5-Mar-99 by Mona Keeper, 2:250/1, mona@example.org",
  };
}

// Every line gets its CR LF, the last one too, so no text built here ends in an open line.
std::string join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The standard entry with the line beginning with `prefix` replaced by `lines` (none: dropped).
std::string edited(std::string_view prefix, std::vector<std::string> replacement) {
  // Works on a fresh copy of the entry each time. Just the first line with the prefix is replaced;
  // a later one with the same beginning stays.
  std::vector<std::string> out;
  bool found = false;
  for (const std::string& line : standard_entry()) {
    if (!found && line.starts_with(prefix)) {
      found = true;
      out.insert(out.end(), replacement.begin(), replacement.end());
    } else {
      out.push_back(line);
    }
  }
  // A mistyped prefix would leave the entry unchanged, and the case would then test the standard
  // entry under a wrong name. This makes it fail instead.
  EXPECT_TRUE(found) << prefix;
  return join(out);
}

// The standard entry up to (without) the line beginning with `prefix`.
std::string cut_before(std::string_view prefix) {
  // Collects lines until the prefix turns up and returns from inside the loop, so the line itself
  // and all after it are left out.
  std::vector<std::string> out;
  for (const std::string& line : standard_entry()) {
    if (line.starts_with(prefix)) return join(out);
    out.push_back(line);
  }
  // Reached just when no line has the prefix. The text would then be the whole entry, which is no
  // cut at all, so the calling test is failed.
  ADD_FAILURE() << prefix;
  return join(out);
}

// One text, written as ELIST.CUT to a folder of its own, with an input opened on it. The members
// are destroyed in reverse order, so `input` goes before the `file` it was built on, and `file`
// before the test context; keep them declared in this order.
struct Reader {
  explicit Reader(std::string_view text) {
    t.write("ELIST.CUT", text);
    EXPECT_TRUE(t.fs->open("ELIST.CUT", OpenMode::kRead, file).ok());
    input = std::make_unique<ElistInput>(*file);
  }
  // Gives 0 when an entry was read and 1 when the input ended first. Each call fills the same
  // `echo`, so a second call also shows whether the reader clears what the first one left.
  int read() { return read_elist_entry(*input, echo, kToday, kKeeperZone); }
  testing::TestContext t;
  std::unique_ptr<File> file;
  std::unique_ptr<ElistInput> input;
  ECHO echo;
};

// Puts a whole node into one string, so that one comparison covers every part. The form is
// name|email|zone:net/node.point@domain, and an untouched node reads "||0:0/0.0@".
std::string node_text(const NODE& n) {
  return n.name.str() + "|" + n.email.str() + "|" + std::to_string(n.zone) + ":" + std::to_string(n.net) + "/" +
         std::to_string(n.node) + "." + std::to_string(n.point) + "@" + n.domain.str();
}

// Year, month, day without leading zeros, although the braces of a date take the day before the
// month: 5 March 1999 gives "1999-3-5".
std::string date_text(const date& d) {
  return std::to_string(d.da_year) + "-" + std::to_string(d.da_mon) + "-" + std::to_string(d.da_day);
}

TEST(ElistEntry, TheStandardEntryFillsEveryField) {
  Reader r(join(standard_entry()));
  ASSERT_EQ(r.read(), 0);
  const ECHO& e = r.echo;
  EXPECT_EQ(e.areatag.str(), "FIDO.TEST");
  EXPECT_EQ(e.key.str(), "TESTKEY");
  // The line in the file ends in three blanks; they are gone here.
  EXPECT_EQ(e.ShortDesc.str(), "Test echo for the reader");
  // Each description line is added with one blank behind it, the last one too, which is why the
  // text ends in a blank. The Status line between the two leaves no trace.
  EXPECT_EQ(e.LongDesc.str(), "A long description, first line. And its second line. ");
  EXPECT_EQ(e.OrigNetw.str(), "FidoNet");
  EXPECT_EQ(e.group.str(), "TECH");
  EXPECT_EQ(e.distribution.str(), "Zone 2 backbone");
  EXPECT_EQ(e.gates.str(), "Internet gateway");
  EXPECT_EQ(e.space.Language.str(), "English");
  EXPECT_EQ(e.nodes, 42);
  EXPECT_EQ(e.traffic, 43);  // 10 a week
  EXPECT_EQ(e.RuleFile.str(), "FIDOTEST.RUL");
  // Five flags, five low bits. Other cases fix three of them: <Mem is 1, <Mod is 4 and <Read is 8.
  EXPECT_EQ(e.RestFlag, 0x1F);
  EXPECT_EQ(e.Restr.str(), "Real names only");
  // The items of a moderator line are told apart by their form: a name, an address with a slash,
  // an email with an @. An address without a point gets point 0.
  EXPECT_EQ(node_text(e.Mod[0]), "John Doe|john@example.org|2:250/100.0@");
  EXPECT_EQ(node_text(e.Mod[1]), "Co Moderator|co@example.org|2:250/101.3@");  // the keeper's zone
  // Two moderator lines fill two slots, and the third has to stay empty.
  EXPECT_EQ(node_text(e.Mod[2]), "||0:0/0.0@");
  EXPECT_EQ(node_text(e.Msgr), "Mona Keeper|mona@example.org|2:250/1.0@");
  // The file has 5-Mar-99, so a year of two digits gets its century here; 99 becomes 1999.
  EXPECT_EQ(date_text(e.update), "1999-3-5");
  // The list has no line for the creation date, so the day handed to the reader is used.
  EXPECT_EQ(date_text(e.creation), "2026-12-22");
  EXPECT_EQ(e.ActiveStatus, 0);
  EXPECT_EQ(e.version, 0);  // the import sets it
  EXPECT_EQ(r.input->moderators, 2);
  EXPECT_EQ(r.read(), 1);  // and then the input is at its end
}

// One changed entry and one value to look at. `field` turns that value into text, so strings,
// numbers and dates can share one table and one comparison.
struct FieldCase {
  const char* name;
  std::string text;
  std::function<std::string(const ECHO&)> field;
  std::string expected;
};

// Takes fixed strings of whatever width, which keeps the lambdas in the table short.
std::string s(const auto& fixed) { return fixed.str(); }

TEST(ElistEntry, EachLabelledLineFillsItsField) {
  // Longer than the 80 characters kept of a description line, so each use of it is cut.
  const std::string long_line(200, 'x');
  const std::vector<FieldCase> cases = {
      {"vertical bar lines before the tag", edited("|", {"| a", "|b", "|"}), [](auto& e) { return s(e.areatag); },
       "FIDO.TEST"},
      {"tag and key cut to 35 and 8", edited("FIDO.TEST", {std::string(40, 'T') + "\tKEYKEYKEYKEY"}),
       [](auto& e) { return s(e.areatag) + "|" + s(e.key); }, std::string(35, 'T') + "|KEYKEYKE"},
      {"tag without key", edited("FIDO.TEST", {"LONELY.TAG"}), [](auto& e) { return s(e.areatag) + "|" + s(e.key); },
       "LONELY.TAG|"},
      {"description after a * line", edited("Test echo", {"* moved echo", "The real one"}),
       [](auto& e) { return s(e.ShortDesc); }, "The real one"},
      {"description after a ! line", edited("Test echo", {"! new echo", "The real one"}),
       [](auto& e) { return s(e.ShortDesc); }, "The real one"},
      {"description after * and !", edited("Test echo", {"*", "!", "The real one"}),
       [](auto& e) { return s(e.ShortDesc); }, "The real one"},
      {"description cut to 55", edited("Test echo", {std::string(54, 'd') + " tail"}),
       [](auto& e) { return s(e.ShortDesc); }, std::string(54, 'd')},
      {"description lines cut to 80, Status lines left out",
       edited("A long", {long_line, "Status: x", "two"}), [](auto& e) { return s(e.LongDesc); },
       std::string(80, 'x') + " two And its second line. "},
      {"long description stops growing at 890",
       edited("A long", std::vector<std::string>(13, long_line)), [](auto& e) { return std::to_string(e.LongDesc.size()); },
       std::to_string(11 * 81)},  // 810 is still short of 890
      {"origin without a group", edited("Origin:", {"Origin: FidoNet"}),
       [](auto& e) { return s(e.OrigNetw) + "|" + s(e.group); }, "FidoNet|"},
      {"origin column is 35 characters", edited("Origin:", {"Origin: " + std::string(40, 'O')}),
       [](auto& e) { return s(e.OrigNetw); }, std::string(35, 'O')},
      {"group cut to 5", edited("Origin:", {"Origin: " + padded("Net", 35) + " Group: ABCDEFG"}),
       [](auto& e) { return s(e.group); }, "ABCDE"},
      {"distribution cut to 55", edited("Distribution:", {"Distribution: " + std::string(60, 'D')}),
       [](auto& e) { return s(e.distribution); }, std::string(55, 'D')},
      {"no distribution line: the gateways line is still found", edited("Distribution:", {}),
       [](auto& e) { return s(e.distribution) + "|" + s(e.gates); }, "|Internet gateway"},
      {"lines before the gateways line passed over", edited("Gateways:", {"junk", "Gateways: Gate"}),
       [](auto& e) { return s(e.gates); }, "Gate"},
      {"gateways cut to 35", edited("Gateways:", {"Gateways: " + std::string(40, 'G')}),
       [](auto& e) { return s(e.gates); }, std::string(35, 'G')},
      {"no language line: the nodes line is still found", edited("Language:", {}),
       [](auto& e) { return s(e.space.Language) + "|" + std::to_string(e.nodes); }, "|42"},
      {"language cut to 25", edited("Language:", {"Language: " + std::string(30, 'L')}),
       [](auto& e) { return s(e.space.Language); }, std::string(25, 'L')},
      {"volume per day", edited("# Nodes:", {"# Nodes: 7 Volume: 10/Day"}),
       [](auto& e) { return std::to_string(e.nodes) + "|" + std::to_string(e.traffic); }, "7|300"},
      {"volume per week", edited("# Nodes:", {"# Nodes: 7 Volume: 10/WEEK"}),
       [](auto& e) { return std::to_string(e.traffic); }, "43"},
      {"volume per month as read", edited("# Nodes:", {"# Nodes: 7 Volume: 10/month"}),
       [](auto& e) { return std::to_string(e.traffic); }, "10"},
      {"volume without a unit as read", edited("# Nodes:", {"# Nodes: 7 Volume: 25"}),
       [](auto& e) { return std::to_string(e.traffic); }, "25"},
      {"rule file cut to 12", edited("# Nodes:", {"# Nodes: 7 Volume: 1/day Rule File: ABCDEFGH.RULES"}),
       [](auto& e) { return s(e.RuleFile); }, "ABCDEFGH.RUL"},
      {"rule file without a volume", edited("# Nodes:", {"# Nodes: 7   Rule File: X.RUL"}),
       [](auto& e) { return s(e.RuleFile) + "|" + std::to_string(e.traffic); }, "X.RUL|0"},
      {"each flag its bit", edited("Flags:", {"Flags: <Read only>"}), [](auto& e) { return std::to_string(e.RestFlag); },
       "8"},
      {"<From makes the group Z2", edited("Flags:", {"Flags: <From Z2 only>"}), [](auto& e) { return s(e.group); },
       "Z2"},
      {"flags line without Flags: the notes stand on it",
       edited("Flags:", {"<Mem Notes: Members only"}), [](auto& e) { return std::to_string(e.RestFlag) + "|" + s(e.Restr); },
       "1|Members only"},
      {"no notes line", edited("Notes:", {}), [](auto& e) { return s(e.Restr) + "|" + e.Mod[0].name.str(); },
       "|John Doe"},
      {"notes cut to 71", edited("Notes:", {"Notes: " + std::string(80, 'N')}), [](auto& e) { return s(e.Restr); },
       std::string(71, 'N')},
      {"items in any order", edited("Moderators:", {"Moderators: j@x.org\t1:2/3, Jo Name"}),
       [](auto& e) { return node_text(e.Mod[0]); }, "Jo Name|j@x.org|1:2/3.0@"},
      {"an item cut to 79, never split", edited("Moderators:", {"Moderators: " + std::string(90, 'n') + ", 1:2/3"}),
       [](auto& e) { return node_text(e.Mod[0]); }, std::string(35, 'n') + "||1:2/3.0@"},
      {"a labelled second moderator line", edited("co@example.org", {"Moderators: Second Mod"}),
       [](auto& e) { return e.Mod[1].name.str(); }, "Second Mod"},
      {"a third moderator", edited("co@example.org", {"Second", "Third"}),
       [](auto& e) { return e.Mod[1].name.str() + "|" + e.Mod[2].name.str(); }, "Second|Third"},
      {"a fourth moderator line ignored", edited("co@example.org", {"Second", "Third", "Fourth, 9:9/9"}),
       [](auto& e) { return e.Mod[2].name.str() + "|" + node_text(e.Mod[3]) + "|" + node_text(e.Msgr); },
       "Third|||0:0/0.0@|Mona Keeper|mona@example.org|2:250/1.0@"},
      {"a line without items still takes a slot", edited("co@example.org", {",", "Third"}),
       [](auto& e) { return e.Mod[1].name.str() + "|" + e.Mod[2].name.str(); }, "|Third"},
      {"a moderators line without items takes none", edited("Moderators:", {"Moderators:", "Second"}),
       [](auto& e) { return e.Mod[0].name.str() + "|" + e.Mod[1].name.str(); }, "Second|Co Moderator"},
      {"no moderators: the last changed line is in hand", edited("Moderators:", {"Last changed: 1 Jan 2001 by Me"}),
       [](auto& e) { return date_text(e.update) + "|" + e.Msgr.name.str() + "|" + e.Mod[0].name.str(); },
       "2001-1-1|Me|"},
      {"last changed with blanks, any case", edited("Last changed:", {"Last changed: 31 dec 2004 by X"}),
       [](auto& e) { return date_text(e.update); }, "2004-12-31"},
      {"last changed with an unknown month", edited("Last changed:", {"Last changed: 2-Foo-03"}),
       [](auto& e) { return date_text(e.update) + "|" + node_text(e.Msgr); }, "2003-0-2|||0:0/0.0@"},
      {"last changed without a date", edited("Last changed:", {"Last changed: never"}),
       [](auto& e) { return date_text(e.update); }, "0-0-0"},
  };
  for (const FieldCase& c : cases) {
    // A new reader for each case, with its own folder and ECHO, so no value can come from the case
    // before.
    Reader r(c.text);
    // Stops the test when no entry was read, since the fields would then say nothing. A wrong
    // value in the line below lets the other cases run on.
    ASSERT_EQ(r.read(), 0) << c.name;
    EXPECT_EQ(c.field(r.echo), c.expected) << c.name;
  }
}

TEST(ElistEntry, TheEndOfTheInputInsideAnEntryGivesNoEntry) {
  // The cuts run from the empty input down to the last line. Even an entry with everything but its
  // "Last changed:" line counts as no entry, so it is that line which completes one.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty input", ""},
      {"only vertical bar lines", cut_before("FIDO.TEST")},
      {"after the tag line", cut_before("Test echo")},
      {"inside the long description", cut_before("Status:")},
      {"before the origin line", cut_before("Origin:")},
      {"while searching for Gateways:", cut_before("Gateways:")},
      {"while searching for # Nodes:", cut_before("# Nodes:")},
      {"after the nodes line", cut_before("Flags:")},
      {"while searching for Last changed:", cut_before("Last changed:")},
  };
  for (const auto& [name, text] : cases) {
    Reader r(text);
    EXPECT_EQ(r.read(), 1) << name;
  }
}

TEST(ElistEntry, TwoEntriesOneAfterTheOther) {
  std::vector<std::string> two = standard_entry();
  std::vector<std::string> second = standard_entry();
  // Replaces the tag line by one without a key.
  second[1] = "SECOND.ECHO";
  // Takes out positions 13 and 14, the end of the range not included, so "Last changed:" follows
  // the notes directly.
  second.erase(second.begin() + 13, second.begin() + 15);  // no moderators at all
  two.insert(two.end(), second.begin(), second.end());
  Reader r(join(two));
  ASSERT_EQ(r.read(), 0);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.echo.areatag.str(), "SECOND.ECHO");
  // The first entry left this count at 2; it has to start again at 0 for each entry.
  EXPECT_EQ(r.input->moderators, 0);
  EXPECT_EQ(node_text(r.echo.Mod[0]), "||0:0/0.0@");  // nothing left from the first entry
  EXPECT_EQ(r.read(), 1);
}

// A line is read whole up to 1279 characters; the rest of a longer one is dropped and never
// read as a line of its own.
TEST(ElistEntry, LongLinesAreCutAtTheLineBuffer) {
  const std::string notes = "Notes: abc";
  // 1269 letters and the 10 characters of the notes make 1279, the longest line read whole. The
  // label stands at the very end, so "abc" is lost if the line is cut even one character too
  // early.
  const std::string exactly = std::string(1279 - notes.size(), 'n') + notes;
  // The "d" is character 1280, the first one dropped. Notes reading "abcd" would mean the limit
  // had moved.
  const std::string one_more = exactly + "d";
  // Stands right behind the cut. Were the dropped rest read as a line of its own, this would be
  // taken for the first moderator.
  std::string tail = "Moderators: Evil Person, 9:9/9";
  const std::string very_long = exactly + tail + std::string(5000 - exactly.size() - tail.size(), 'z');
  ASSERT_EQ(very_long.size(), 5000u);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {exactly, "abc"}, {one_more, "abc"}, {very_long, "abc"}};
  for (const auto& [line, restr] : cases) {
    Reader r(edited("Notes:", {line}));
    ASSERT_EQ(r.read(), 0) << line.size();
    EXPECT_EQ(r.echo.Restr.str(), restr) << line.size();
    // The name comes from the real moderators line that follows the long one, so reading went on
    // at the right place.
    EXPECT_EQ(r.echo.Mod[0].name.str(), "John Doe") << line.size();
    // One entry and then the end: the dropped characters give no second entry either.
    EXPECT_EQ(r.read(), 1) << line.size();
  }
  // In the description: the tail of a 5000-character line does not end the description.
  Reader r(edited("Status:", {std::string(1279, 'x') + "Origin: Wrong" + std::string(3708, 'z')}));
  ASSERT_EQ(r.read(), 0);
  // The long line holds 1279 + 13 + 3708 = 5000 characters, and its "Origin:" begins at the first
  // dropped one. "Wrong" here would mean the rest had been read as the origin line.
  EXPECT_EQ(r.echo.OrigNetw.str(), "FidoNet");
}

}  // namespace
}  // namespace vellomar
