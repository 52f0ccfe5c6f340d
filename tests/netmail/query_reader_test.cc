#include "netmail/query_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellomar {
namespace {

using Step = QueryReader::Step;

// "S:WORD" a search word (with the mode letter in force), "T:addr" a To: line, "E" a format
// error; the final settings as mode letter, form letter and help flag.
struct Read {
  std::vector<std::string> steps;
  std::string final_settings;
  std::string format;
};

char mode_letter(SearchMode m) {
  switch (m) {
    case SearchMode::kNone: return '-';
    case SearchMode::kTag: return 'T';
    case SearchMode::kModerator: return 'M';
    case SearchMode::kGroup: return 'G';
    case SearchMode::kTagspec: return 'P';
    case SearchMode::kKeyword: return 'D';
  }
  return '?';
}

char form_letter(ResponseForm f) {
  switch (f) {
    case ResponseForm::kDetail: return 'd';
    case ResponseForm::kShort: return 's';
    case ResponseForm::kSubmissionForm: return 'm';
    case ResponseForm::kFormat: return 'f';
  }
  return '?';
}

Read read_all(std::string_view text) {
  QueryReader reader(text);
  Read r;
  std::string word;
  for (int guard = 0; guard < 10000; ++guard) {
    const Step step = reader.next(word);
    if (step == Step::kEnd) break;
    if (step == Step::kSearch) r.steps.push_back(std::string("S") + mode_letter(reader.settings().mode) + ":" + word);
    if (step == Step::kToLine) r.steps.push_back("T:" + word);
    if (step == Step::kFormatError) r.steps.push_back("E");
  }
  const QuerySettings& s = reader.settings();
  r.final_settings = std::string(1, mode_letter(s.mode)) + form_letter(s.form) + (s.help ? "h" : "");
  r.format = s.format.text;
  return r;
}

TEST(QueryReaderTest, SwitchesAndSearchWords) {
  struct Case {
    const char* text;
    std::vector<std::string> steps;
    const char* settings;
  };
  const std::vector<Case> cases = {
      {"/TAG FIDONEWS", {"ST:FIDONEWS"}, "Td"},
      {"fidonews", {"S-:FIDONEWS"}, "-d"},  // no mode yet
      {"-m first_last", {"SM:FIRST_LAST"}, "Md"},
      {"/short /g fn", {"SG:FN"}, "Gs"},
      {"/PM a /PD b /PT c /P d", {"SM:A", "SD:B", "SP:C", "SP:D"}, "Pd"},
      {"/TAGSPEC x", {"ST:X"}, "Td"},  // only the letter after the slash
      {"/DESC x /MODUPD y", {"SD:X", "SD:Y"}, "Dm"},
      {"/MOD x", {"SM:X"}, "Md"},
      {"/LIST /DETAIL /SHORT /LONG", {}, "-d"},
      {"/HELP", {}, "-dh"},
      {"/GROUP\tA\r\nB\n/T C", {"SG:A", "SG:B", "ST:C"}, "Td"},
      // Gateway header lines, origin lines and control lines are passed over to their ends.
      {"From: FN x\rsubject: FN y\rOrganization: z\rApparently-to: w\r/T a\r * Origin: FN (1:2/3)\rb",
       {"ST:A", "ST:B"}, "Td"},
      {"/T \x01PATH: 1/2 3\rA \xe9t\xe9 B\rC", {"ST:A", "ST:C"}, "Td"},
      // "---" ends the query, wherever it stands.
      {"/T A\r--- tear line\rB", {"ST:A"}, "Td"},
      {"/T A ---B C", {"ST:A"}, "Td"},
      // REPLYADDR (exact case) gives a To: line with the next word of its own line only.
      {"REPLYADDR jane@example.org rest\r/T A", {"T:jane@example.org", "ST:A"}, "Td"},
      {"REPLYADDR\r/T A", {"ST:A"}, "Td"},
      // The word ending its line leaves the next line to be read: the blanks and line end
      // behind the address never carry the skip over into the query's own words.
      {"REPLYADDR jane@example.org\r/T A B\rC", {"T:jane@example.org", "ST:A", "ST:B", "ST:C"}, "Td"},
      {"REPLYADDR jane@example.org \r\n/T A", {"T:jane@example.org", "ST:A"}, "Td"},
      {"replyaddr /T A", {"S-:REPLYADDR", "ST:A"}, "Td"},
      {"", {}, "-d"},
  };
  for (const Case& c : cases) {
    const Read r = read_all(c.text);
    EXPECT_EQ(r.steps, c.steps) << c.text;
    EXPECT_EQ(r.final_settings, c.settings) << c.text;
  }
}

TEST(QueryReaderTest, FormatTextLines) {
  struct Case {
    const char* text;
    const char* format;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      // The rest of the switch's line is skipped; "---" ends the format unadded.
      {"/FORMAT ignored\r\r%Tag %Titl\rline two\r---\r/T A", "%Tag %Titl\nline two\n", {"ST:A"}},
      // "%---" is added without a line end and ends the format.
      {"-format\n%Tag\n%--- end\n/T A", "%Tag\n%--- end", {"ST:A"}},
      // CR LF counts as one line end.
      {"/FORMAT\r\n%Tag\r\n%Area\r\n---\r\n/T A", "%Tag\n%Area\n", {"ST:A"}},
      // An empty line, or the end of the text, is an error and ends the format.
      {"/FORMAT\r%Tag\r\r/T A", "%Tag\n", {"E", "ST:A"}},
      {"/FORMAT\r%Tag", "%Tag\n", {"E"}},
      {"/FORMAT", "", {"E"}},
      // A second /FORMAT starts a new text.
      {"/FORMAT\rone\r---\r/FORMAT\rtwo\r---", "two\n", {}},
  };
  for (const Case& c : cases) {
    const Read r = read_all(c.text);
    EXPECT_EQ(r.format, c.format) << c.text;
    EXPECT_EQ(r.steps, c.steps) << c.text;
    EXPECT_EQ(r.final_settings.substr(1, 1), "f") << c.text;
  }
}

TEST(QueryReaderTest, AFormatTextStaysBelowTheBuffer) {
  const std::string line(100, 'x');
  std::string text = "/FORMAT\r";
  for (int i = 0; i < 20; ++i) text += line + "\r";  // 20 x 101 characters
  text += "short\r---\r/T A";
  const Read r = read_all(text);
  // Ten lines fit (1010); the next ones do not, "short" still does.
  std::string want;
  for (int i = 0; i < 10; ++i) want += line + "\n";
  want += "short\n";
  EXPECT_EQ(r.format, want);
  EXPECT_LT(r.format.size(), kFormatBufferSize);
  EXPECT_EQ(r.steps, std::vector<std::string>{"ST:A"});

  // One line of 5000 characters is never added.
  const Read huge = read_all("/FORMAT\r" + std::string(5000, 'y') + "\r---");
  EXPECT_EQ(huge.format, "");
}

TEST(QueryReaderTest, LongWordsAndBinaryBytes) {
  const std::string word(100000, 'a');
  const Read r = read_all("/T " + word + " B");
  ASSERT_EQ(r.steps.size(), 2u);
  EXPECT_EQ(r.steps[0], "ST:" + std::string(kQueryWordLimit, 'A'));
  EXPECT_EQ(r.steps[1], "ST:B");

  std::string binary;
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
  const Read b = read_all(binary);
  for (const std::string& s : b.steps) {
    EXPECT_LE(s.size(), kQueryWordLimit + 3) << s;
  }
  EXPECT_LT(b.format.size(), kFormatBufferSize);

  const Read address = read_all("REPLYADDR " + std::string(1000, 'm') + "@x");
  ASSERT_EQ(address.steps.size(), 1u);
  EXPECT_EQ(address.steps[0], "T:" + std::string(kQueryReplyAddressLimit, 'm'));
}

}  // namespace
}  // namespace vellomar
