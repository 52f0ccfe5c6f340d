// ELIST and CONVERT over a test folder: CONVERTS.DAT byte for byte, the questions, failures.
#include "imports/list_imports.h"

#include <gtest/gtest.h>

#include <chrono>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "console/progress_counter.h"
#include "core/echo_record.h"
#include "platform/clock.h"
#include "platform/scripted_terminal.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/rendered_screen.h"
#include "tests/support/ticking_clock.h"
#include "tests/support/test_context.h"
#include "tests/support/records.h"

namespace vellomar {
namespace {

using testing::entry_counts;

using testing::database_records;
// Year, day, month: 22 December 2026. ELIST entries get it as their creation date, CONVERT entries
// as their last update.
const date kToday{2026, 22, 12};

// What an import needs, with everything it leaves behind open to the test. `fs` is built from the
// file system inside `t`, so `t` has to be declared first. `elist_file` and `echo` are handed to
// the imports by reference and still hold the last file name and the last entry afterwards.
struct ImportFixture {
  ImportFixture() : fs(*t.fs) {}
  ImportIo io() {
    // The log lambda holds `this`, so the ImportIo must not outlive the fixture. No terminal and
    // no clock are given here; the counter tests build their own ImportIo with both.
    return ImportIo{fs, out, [this](std::string_view m) { log.emplace_back(m); }, kToday, 2};
  }
  testing::TestContext t;
  ForwardingFileSystem fs;
  StringStream out;
  std::vector<std::string> log;
  ElistFileName elist_file;
  ECHO echo;
};

// A record as the layout places it, written field by field at its offsets.
class RecordBytes {
 public:
  // Overwrites in place, so the record keeps its length as long as the text ends inside it. No
  // length or end mark is written; the zero bytes behind the text stay.
  RecordBytes& text(std::size_t offset, std::string_view s) {
    bytes_.replace(offset, s.size(), s);
    return *this;
  }
  RecordBytes& u8(std::size_t offset, std::uint8_t v) {
    bytes_[offset] = static_cast<char>(v);
    return *this;
  }
  // Low byte first, whatever the machine: 2026 is 0x07EA and goes out as EA 07.
  RecordBytes& u16(std::size_t offset, std::uint16_t v) { return u8(offset, v & 0xFF).u8(offset + 1, v >> 8); }
  // The low half comes first, then the high half, each again with its low byte first.
  RecordBytes& u32(std::size_t offset, std::uint32_t v) {
    return u16(offset, static_cast<std::uint16_t>(v & 0xFFFF)).u16(offset + 2, static_cast<std::uint16_t>(v >> 16));
  }
  // Four bytes: the year in two, then the day, then the month. 22 December 2026 is EA 07 16 0C.
  // The creation and update dates stand directly behind one another, at 1072 and 1076.
  RecordBytes& day(std::size_t offset, std::uint16_t year, std::uint8_t d, std::uint8_t month) {
    return u16(offset, year).u8(offset + 2, d).u8(offset + 3, month);
  }
  const std::string& str() const { return bytes_; }

 private:
  // One record of 2481 zero bytes. A field that a test doesn't name is thereby expected to be zero
  // in the file, so stray bytes in unused places are found too.
  std::string bytes_ = std::string(2481, '\0');
};

// Offsets of the echo record.
constexpr std::size_t kAreatag = 1, kShortDesc = 37, kRestr = 109, kMsgr = 181, kMod = 329, kRestFlag = 1069,
                      kCreation = 1072, kUpdate = 1076, kNodes = 1080, kTraffic = 1084, kOrigNetw = 1089,
                      kGroup = 1125, kDistribution = 1131, kGates = 1203, kKey = 1289, kLanguage = 1338,
                      kLongDesc = 1370;
// Offsets inside a node, to be added to the start of one: the first moderator's zone is at 329 +
// 116 = 445. From kMsgr to kMod it is 148 bytes.
constexpr std::size_t kName = 0, kEmail = 36, kZone = 116, kNet = 118, kNode = 120;

// Brings the origin to its full column of 35, so that " Group:" behind it is found.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// A title and preface, then three entries that differ in what they leave out. ALPHA has no
// language or notes, BETA no key, group or long description, GAMMA no distribution, volume or
// moderators. A blank line parts the first two entries and nothing parts the last two, so both
// ways are covered. ALPHA.RULE looks like a tag line and would become an entry if it weren't
// skipped.
const std::string kThreeEntries =
    "==========================\r\n"
    "*  The list of echoes    *\r\n"
    "==========================\r\n"
    "\f\r\n"
    "Preface: read this first\r\n"
    "Copyright 1999 by the list's keeper\r\n"
    "TAG          DESCRIPTION\r\n"
    "ALPHA.RULE  (the line under the column header is skipped with it)\r\n"
    "\r\n"
    "ALPHA KEYA\r\n"
    "Alpha echo\r\n"
    "Alpha long text.\r\n"
    "Origin: " + pad("FidoNet", 35) + " Group: TECH\r\n"
    "Distribution: Zone 2\r\n"
    "Gateways: None\r\n"
    "# Nodes: 12 Volume: 30/month\r\n"
    "Flags: <Mod\r\n"
    "Moderators: Al Pha, 2:250/10\r\n"
    "Last changed: 1-Feb-05 by Al Pha, 2:250/10\r\n"
    "\r\n"
    "BETA\r\n"
    "Beta echo\r\n"
    "Origin: Net2\r\n"
    "Distribution: World\r\n"
    "Gateways: Gate\r\n"
    "Language: German\r\n"
    "# Nodes: 3 Volume: 2/day\r\n"
    "Flags: none\r\n"
    "Notes: Members only\r\n"
    "Moderators: Bea Ta, bea@example.org\r\n"
    "Last changed: 9-Dec-98 by Bea Ta\r\n"
    "GAMMA G\r\n"
    "Gamma echo\r\n"
    "Origin: Net3\r\n"
    "Gateways: -\r\n"
    "# Nodes: 1\r\n"
    "Flags:\r\n"
    "Last changed: 10-Oct-10\r\n";

// Builds the expected file by hand from offsets, without the program's own record writer, so an
// error in that writer can't hide in both sides of the comparison.
std::string three_entries_converts() {
  RecordBytes alpha, beta, gamma;
  alpha.u8(0, 3).text(kAreatag, "ALPHA").text(kShortDesc, "Alpha echo").text(kMsgr + kName, "Al Pha")
      .u16(kMsgr + kZone, 2).u16(kMsgr + kNet, 250).u16(kMsgr + kNode, 10).text(kMod + kName, "Al Pha")
      .u16(kMod + kZone, 2).u16(kMod + kNet, 250).u16(kMod + kNode, 10).u8(kRestFlag, 0x04)
      .day(kCreation, 2026, 22, 12).day(kUpdate, 2005, 1, 2).u32(kNodes, 12).u32(kTraffic, 30)
      .text(kOrigNetw, "FidoNet").text(kGroup, "TECH").text(kDistribution, "Zone 2").text(kGates, "None")
      .text(kKey, "KEYA").text(kLongDesc, "Alpha long text. ");
  // 2 a day is stored as 60 a month, and 9-Dec-98 as 1998, day 9, month 12. "Flags: none" sets no
  // bit, so the flag byte isn't named here.
  beta.u8(0, 3).text(kAreatag, "BETA").text(kShortDesc, "Beta echo").text(kRestr, "Members only")
      .text(kMsgr + kName, "Bea Ta").text(kMod + kName, "Bea Ta").text(kMod + kEmail, "bea@example.org")
      .day(kCreation, 2026, 22, 12).day(kUpdate, 1998, 9, 12).u32(kNodes, 3).u32(kTraffic, 60)
      .text(kOrigNetw, "Net2").text(kDistribution, "World").text(kGates, "Gate").text(kLanguage, "German");
  // No moderators and no keeper's name are set, so both areas must be all zero.
  gamma.u8(0, 3).text(kAreatag, "GAMMA").text(kShortDesc, "Gamma echo").day(kCreation, 2026, 22, 12)
      .day(kUpdate, 2010, 10, 10).u32(kNodes, 1).text(kOrigNetw, "Net3").text(kGates, "-").text(kKey, "G");
  // The records follow one another with nothing before or between them: 3 × 2481 = 7443 bytes.
  return alpha.str() + beta.str() + gamma.str();
}

TEST(ElistImport, WithoutQuestionsWritesEveryEntryByteForByte) {
  ImportFixture f;
  f.t.write("FIDO.NA", kThreeEntries);
  // A file from an earlier run, which the import has to replace as a whole; the size check below
  // would notice any rest of it.
  f.t.write("CONVERTS.DAT", "an older file");
  ImportIo io = f.io();
  const ImportOutcome outcome = elist_import(io, f.elist_file, "FIDO.NA", f.echo);
  EXPECT_EQ(outcome.result, ImportResult::kDone);
  EXPECT_EQ(outcome.written, 3);
  EXPECT_EQ(f.elist_file.str(), "FIDO.NA");
  EXPECT_EQ(f.out.str(), "\nALPHA\nBETA\nGAMMA\n");
  EXPECT_EQ(f.log, std::vector<std::string>{"Importing FIDO.NA and creating \"CONVERTS.DAT\""});
  const std::string written = f.t.read("CONVERTS.DAT");
  const std::string expected = three_entries_converts();
  // Has to come before the loop, which uses one index for both strings.
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // The cast to unsigned char makes a failure print the byte as 0 to 255; EA shows as 234. The
    // message turns the index into record and offset, to be looked up in the table of offsets:
    // byte 2482 is record 1, offset 1, the start of BETA's tag.
    ASSERT_EQ(static_cast<int>(static_cast<unsigned char>(written[i])),
              static_cast<int>(static_cast<unsigned char>(expected[i])))
        << "record " << i / 2481 << " offset " << i % 2481;
  }
  // The output is made under this name first; after a finished import it must be gone.
  EXPECT_FALSE(f.t.exists("CONVERTS.DAT.new"));
  EXPECT_EQ(f.echo.areatag.str(), "GAMMA");  // the work area keeps the last entry read
}

TEST(ElistImport, TheQuestionSkipsEditsAndQuits) {
  ImportFixture f;
  f.t.write("ELIST.CUT", kThreeEntries);
  ImportIo io = f.io();
  std::vector<std::string> asked;
  // Answers by the number of entries asked so far, the present one included: skip ALPHA, change
  // and accept BETA, quit at GAMMA.
  const EntryQuestion question = [&asked](ECHO& e) {
    asked.push_back(e.areatag.str());
    if (asked.size() == 1) return EntryChoice::kSkip;
    if (asked.size() == 3) return EntryChoice::kQuit;
    // The entry comes by reference, so a change made while answering is what gets written.
    e.ShortDesc.assign("Changed on the edit screen");
    return EntryChoice::kAccept;
  };
  const ImportOutcome outcome = elist_import(io, f.elist_file, "", f.echo, question);
  // Quitting is a normal end: the entries accepted up to then are kept and the result is kDone.
  EXPECT_EQ(outcome.result, ImportResult::kDone);
  // An empty name on the command line selects ELIST.CUT, and the name used is stored for later.
  EXPECT_EQ(f.elist_file.str(), "ELIST.CUT");
  EXPECT_EQ(asked, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
  EXPECT_EQ(f.out.str(), "\n");  // no tags printed when questions are asked
  const std::string written = f.t.read("CONVERTS.DAT");
  // Exactly one record, so neither the skipped entry nor the one at which the keeper quit is in
  // the file.
  ASSERT_EQ(written.size(), 2481u);
  ECHO e;
  ASSERT_TRUE(read_echo_record(std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()), e));
  EXPECT_EQ(e.areatag.str(), "BETA");
  EXPECT_EQ(e.ShortDesc.str(), "Changed on the edit screen");
  EXPECT_EQ(e.version, 3);
}

TEST(ElistImport, TheDefaultFileMissing) {
  ImportFixture f;
  ImportIo io = f.io();
  EXPECT_EQ(elist_import(io, f.elist_file, "", f.echo).result, ImportResult::kInputMissing);
  EXPECT_EQ(f.elist_file.str(), "ELIST.CUT");
  EXPECT_EQ(f.out.str(),
            "Can't find file ELIST.CUT\nPlease check your files or read\nthe documentation for more information.\n");
  // The log line is written before the input is looked for, so it is there even when the file
  // isn't.
  EXPECT_EQ(f.log, std::vector<std::string>{"Importing ELIST.CUT and creating \"CONVERTS.DAT\""});
  // A missing input is found before any output is made; neither name may appear in the folder.
  EXPECT_FALSE(f.t.exists("CONVERTS.DAT"));
  EXPECT_FALSE(f.t.exists("CONVERTS.DAT.new"));
}

TEST(ElistImport, ConvertsThatCannotBeCreatedIsSaid) {
  ImportFixture f;
  f.t.write("ELIST.CUT", kThreeEntries);
  f.t.write("CONVERTS.DAT", "kept");
  testing::FaultFileSystem refusing(*f.t.fs);
  refusing.fail(testing::FileOp::kCreate, "*", 0, ENOSPC);
  // The empty braces stand for the log: an import must also run without one.
  ImportIo io{refusing, f.out, {}, kToday, 2};
  EXPECT_EQ(elist_import(io, f.elist_file, "", f.echo).result, ImportResult::kOutputFailed);
  // The message names CONVERTS.DAT.new because that is the file being created. Since the old
  // CONVERTS.DAT isn't opened for writing, it survives a full disk.
  EXPECT_EQ(f.out.str(), "\nCan't create CONVERTS.DAT: CONVERTS.DAT.new: No space left on device\n");
  EXPECT_EQ(f.t.read("CONVERTS.DAT"), "kept");
}

TEST(ElistImport, AReadErrorLeavesConvertsAsItWas) {
  ImportFixture f;
  f.t.write("ELIST.CUT", kThreeEntries);
  f.t.write("CONVERTS.DAT", "kept");
  testing::FaultFileSystem failing(*f.t.fs);
  // Reading fails after 700 bytes, well past the whole ALPHA entry, so there is already something
  // to write when the error comes.
  failing.unreadable_after("ELIST.CUT", 700);
  ImportIo io{failing, f.out, {}, kToday, 2};
  EXPECT_EQ(elist_import(io, f.elist_file, "", f.echo).result, ImportResult::kReadFailed);
  // Tags already printed stay on the screen, which is why the last line says that the file wasn't
  // changed.
  EXPECT_EQ(f.out.str(),
            "\nALPHA\nBETA\n\nCan't read ELIST.CUT: ELIST.CUT: Input/output error\nCONVERTS.DAT is left as it was.\n");
  EXPECT_EQ(f.t.read("CONVERTS.DAT"), "kept");
  // The unfinished output is removed too, not left beside the old file.
  EXPECT_FALSE(f.t.exists("CONVERTS.DAT.new"));
}

TEST(ElistImport, QuestionWordsOfTheCommandLine) {
  EXPECT_TRUE(elist_asks_nothing("ELIST FIDO.NA /n"));
  EXPECT_TRUE(elist_asks_nothing("ELIST /N FIDO.NA"));
  EXPECT_FALSE(elist_asks_nothing("ELIST FIDO.NA"));
  EXPECT_TRUE(old_list_asks_nothing("CONVERT all"));
  // SMALL.LST contains "ALL", here in capitals and above in small letters, so case doesn't matter.
  EXPECT_TRUE(old_list_asks_nothing("-i SMALL.LST"));  // inside a word counts too
  EXPECT_FALSE(old_list_asks_nothing("CONVERT"));
}

// A block starts with two asterisks. Its first line has the tag, a mark (*, - or +), the group in
// brackets and the description; then come the moderator with one or two addresses, traffic and
// restrictions, and the date. Each block has another mark, and the last one ends before its date
// line. The lines outside the blocks must be passed over.
const std::string kOldList =
    "A heading line\r\n"
    "**FAMILY.CHAT *(CDN) Family chat for all\r\n"
    "John Smith 123/45 / 123/46\r\n"
    " Traffic: 50/mo Rest: None\r\n"
    " Last Update: 6/97\r\n"
    "between the blocks\r\n"
    "**PLAIN.ECHO -(UCCN) Plain one\r\n"
    "Ann Other 5/6\r\n"
    " Traffic: 7/mo Rest: Open\r\n"
    " Last Update: 12/03\r\n"
    "**KIDS +(xyz) Kids only\r\n"
    "Jane Roe 1/2\r\n"
    " Traffic: 5/mo Rest: Kids\r\n";

TEST(OldListImport, FourLineBlocksBecomeVersionZeroRecords) {
  ImportFixture f;
  f.t.write("OLD.LST", kOldList);
  f.elist_file.assign("OLD.LST");
  // Left in the work area on purpose: the first record must show FAMILY.CHAT and nothing of this.
  f.echo.areatag.assign("LEFT.OVER");
  ImportIo io = f.io();
  const ImportOutcome outcome = old_list_import(io, f.elist_file, f.echo);
  EXPECT_EQ(outcome.result, ImportResult::kDone);
  EXPECT_EQ(f.log, std::vector<std::string>{"Importing OLD.LST and creating \"CONVERTS.DAT\""});
  // Each block is shown as it stands in the list, after an empty line; the heading and the line
  // between the blocks aren't shown.
  EXPECT_EQ(f.out.str(),
            "\n**FAMILY.CHAT *(CDN) Family chat for all\nJohn Smith 123/45 / 123/46\n Traffic: 50/mo Rest: None\n"
            " Last Update: 6/97\n"
            "\n**PLAIN.ECHO -(UCCN) Plain one\nAnn Other 5/6\n Traffic: 7/mo Rest: Open\n Last Update: 12/03\n"
            "\n**KIDS +(xyz) Kids only\nJane Roe 1/2\n Traffic: 5/mo Rest: Kids\n");
  const std::string bytes = f.t.read("CONVERTS.DAT");
  ASSERT_EQ(bytes.size(), 3u * 2481);
  EXPECT_EQ(bytes[0], '\0');  // version 0
  const std::vector<ECHO> r = database_records(bytes);
  EXPECT_EQ(r[0].areatag.str(), "FAMILY.CHAT");
  EXPECT_EQ(r[0].group.str(), "CDN");
  EXPECT_EQ(r[0].ShortDesc.str(), "Family chat for all");
  // Comes from the mark, not from any text in the list. "*" gives this value, "+" in the last
  // block gives "FamilyNet backbone", and "-" sets nothing.
  EXPECT_EQ(r[0].distribution.str(), "FamilyNet backbone/Planet Connect");
  // Follows from the group in brackets: CDN gives this name, UCCN the one in the second record,
  // and xyz in the third gives plain FamilyNet.
  EXPECT_EQ(r[0].OrigNetw.str(), "Christian Distribution Net");
  EXPECT_EQ(r[0].Mod[0].name.str(), "John Smith ");  // the name runs up to the first digit
  // The list has just 123/45; zone 8 is put in front of it, not the 2 from the ImportIo.
  EXPECT_EQ(format_address(r[0].Mod[0]), "8:123/45");
  EXPECT_EQ(format_address(r[0].Mod[1]), "8:123/46");
  EXPECT_EQ(r[0].traffic, 50);
  EXPECT_EQ(r[0].Restr.str(), "None");
  // "6/97" is month and year; the day is set to 1, which makes 1 June 1997.
  EXPECT_EQ(r[0].creation, (date{1997, 1, 6}));
  // The date in the list becomes the creation date and today the update, the other way round from
  // ELIST.
  EXPECT_EQ(r[0].update, kToday);
  EXPECT_EQ(r[0].version, 0);

  EXPECT_EQ(r[1].areatag.str(), "PLAIN.ECHO");
  EXPECT_EQ(r[1].distribution.str(), "");  // "-" leaves it as it was: empty
  EXPECT_EQ(r[1].OrigNetw.str(), "United Christian Comm. Net");
  EXPECT_EQ(r[1].creation, (date{2003, 1, 12}));
  EXPECT_EQ(r[1].Mod[1].net, 0);
  // PLAIN.ECHO names one address, so the second slot has net 0, but its zone is set to 8 all the
  // same.
  EXPECT_EQ(r[1].Mod[1].zone, 8);

  // The last block ends before its fourth line: it is still an entry.
  EXPECT_EQ(r[2].areatag.str(), "KIDS");
  EXPECT_EQ(r[2].group.str(), "xyz");
  EXPECT_EQ(r[2].distribution.str(), "FamilyNet backbone");
  EXPECT_EQ(r[2].OrigNetw.str(), "FamilyNet");
  EXPECT_EQ(r[2].Restr.str(), "Kids");
  // The date stands on the fourth line, which this block doesn't have, so the creation date stays
  // unset.
  EXPECT_FALSE(r[2].creation.is_set());
  EXPECT_EQ(r[2].update, kToday);
  EXPECT_EQ(f.echo.areatag.str(), "KIDS");  // the work area keeps the last entry
}

TEST(OldListImport, ABlockCutBeforeItsThirdLineIsNotWritten) {
  ImportFixture f;
  // ONE has the three lines an entry needs. After it come just two lines of TWO, the tag and the
  // moderator, and then the end of the file.
  f.t.write("OLD.LST", "**ONE *(CDN) One\r\nA Name 1/2\r\n Traffic: 1/mo Rest: x\r\n**TWO *(CDN) Two\r\nB Name 3/4\r\n");
  f.elist_file.assign("OLD.LST");
  ImportIo io = f.io();
  // `written` counts the records that went into the file, so TWO must not show up in it.
  EXPECT_EQ(old_list_import(io, f.elist_file, f.echo).written, 1);
  EXPECT_EQ(database_records(f.t.read("CONVERTS.DAT")).at(0).areatag.str(), "ONE");
}

TEST(OldListImport, AfterSkipTheNextEntryStartsEmpty) {
  ImportFixture f;
  f.t.write("OLD.LST", kOldList);
  f.elist_file.assign("OLD.LST");
  ImportIo io = f.io();
  int asked = 0;
  // Skips the first entry and accepts the rest; the counter is raised before it is compared.
  const EntryQuestion skip_first = [&asked](ECHO&) { return ++asked == 1 ? EntryChoice::kSkip : EntryChoice::kAccept; };
  EXPECT_EQ(old_list_import(io, f.elist_file, f.echo, skip_first).written, 2);
  const std::vector<ECHO> r = database_records(f.t.read("CONVERTS.DAT"));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].areatag.str(), "PLAIN.ECHO");
  // The mark "-" doesn't touch this field. Without clearing after a skip, the distribution of
  // FAMILY.CHAT would still stand here.
  EXPECT_EQ(r[0].distribution.str(), "");  // nothing left from the skipped entry
  EXPECT_EQ(r[0].Mod[0].name.str(), "Ann Other ");
}

TEST(OldListImport, NoFileNamedYet) {
  ImportFixture f;
  ImportIo io = f.io();
  EXPECT_EQ(old_list_import(io, f.elist_file, f.echo).result, ImportResult::kInputMissing);
  // CONVERT has no default name like ELIST.CUT, so the message ends in a blank where the name
  // would be.
  EXPECT_EQ(f.out.str(), "Can't find file \nPlease check your files or read\nthe documentation for more information.\n");
  EXPECT_FALSE(f.t.exists("CONVERTS.DAT"));
}

// The entry counter of the imports. The clock moves 50 ms each time it is read, so a long
// list takes its time as on a slow terminal; the console is the terminal itself.
class TerminalStream final : public TextStream {
 public:
  // Keeps a reference, so the terminal has to live longer than the stream.
  explicit TerminalStream(Terminal& terminal) : terminal_(terminal) {}

 protected:
  // Passes the import's text straight to the terminal, so it lands in the same output as the
  // counter's drawing and in the order in which both were written.
  void take(std::string_view text) override { terminal_.write(text); }

 private:
  Terminal& terminal_;
};

// Enough entries for the counter to appear; it must not be drawn below kProgressMinimumRecords.
constexpr int kLongList = 8000;

// Five digits with leading zeros, 7 becoming ECHO.00007, so every tag is 10 characters long. `n`
// may have at most five digits, because the subtraction is unsigned.
std::string numbered_tag(int n) {
  std::string digits = std::to_string(n);
  return "ECHO." + std::string(5 - digits.size(), '0') + digits;
}

std::string long_elist() {
  std::string text;
  for (int n = 1; n <= kLongList; ++n) {
    // A short entry without the lines that may be left out, like GAMMA above.
    text += numbered_tag(n) + " K\r\nAn echo\r\nOrigin: Net3\r\nGateways: -\r\n# Nodes: 1\r\nFlags:\r\n"
            "Last changed: 10-Oct-10\r\n";
  }
  return text;
}

std::string long_old_list() {
  std::string text;
  for (int n = 1; n <= kLongList; ++n) {
    // Four whole lines to a block, so each one ends by itself and doesn't depend on the next.
    text += "**" + numbered_tag(n) + " *(CDN) An echo\r\nA Name 1/2\r\n Traffic: 1/mo Rest: x\r\n Last Update: 6/97\r\n";
  }
  return text;
}

struct CountedImport {
  std::string output;    // everything the terminal got
  std::string controls;  // the part of it that went out as terminal commands
  int written = 0;
};

CountedImport run_counted(bool elist, bool is_terminal, const EntryQuestion& question = {}) {
  ImportFixture f;
  f.t.write("LIST.TXT", elist ? long_elist() : long_old_list());
  // CONVERT takes the name from here, while ELIST gets it as an argument.
  f.elist_file.assign("LIST.TXT");
  ScriptedTerminal terminal({}, is_terminal);
  testing::TickingClock clock(std::chrono::milliseconds(50));
  TerminalStream console(terminal);
  // Console and counter share one terminal. The clock is the ticking one, so the counter depends
  // on the number of clock readings and not on the speed of the machine.
  ImportIo io{f.fs, console, {}, kToday, 2, &terminal, &clock};
  const ImportOutcome outcome = elist ? elist_import(io, f.elist_file, "LIST.TXT", f.echo, question)
                                      : old_list_import(io, f.elist_file, f.echo, question);
  EXPECT_EQ(outcome.result, ImportResult::kDone);
  // The texts are copied out, since the terminal ends with this function.
  return {terminal.output, terminal.controls, outcome.written};
}

// Without questions a long list is counted on a terminal; a pipe gets the bytes it always
// got, and once the counter is rubbed out the terminal shows exactly what the pipe got.
TEST(ImportCounter, ALongListIsCountedOnATerminalAndAPipeGetsItsOldBytes) {
  for (const bool elist : {true, false}) {
    const char* name = elist ? "ELIST" : "CONVERT";
    // The two runs differ in one thing, whether the output says it is a terminal. What the pipe
    // gets is the measure for the other.
    const CountedImport piped = run_counted(elist, false);
    const CountedImport shown = run_counted(elist, true);
    EXPECT_EQ(piped.written, kLongList) << name;
    EXPECT_EQ(shown.written, kLongList) << name;
    EXPECT_EQ(piped.controls, "") << name;
    std::string expected;
    for (int n = 1; n <= kLongList; ++n) {
      // ELIST puts a line break before each tag, so the last tag needs the one added after the
      // loop. The CONVERT text ends its own lines.
      expected += elist ? "\n" + numbered_tag(n)
                        : "\n**" + numbered_tag(n) + " *(CDN) An echo\nA Name 1/2\n Traffic: 1/mo Rest: x\n Last Update: 6/97\n";
    }
    if (elist) expected += "\n";
    EXPECT_EQ(piped.output, expected) << name << ": the pipe's bytes are as they were";

    const std::vector<unsigned> counts = entry_counts(shown.controls);
    // Without a drawn counter the checks below would have nothing to look at, and counts[0]
    // wouldn't exist.
    ASSERT_FALSE(counts.empty()) << name;
    for (unsigned n : counts) {
      EXPECT_GE(n, kProgressMinimumRecords) << name;
      EXPECT_LE(n, static_cast<unsigned>(kLongList)) << name;
    }
    // Compares the screens, not the bytes, because the terminal also got the drawing and rubbing
    // out of the counter.
    EXPECT_EQ(testing::rendered_lines(shown.output), testing::rendered_lines(piped.output)) << name;

    // Where it was first drawn: behind the entry just shown, never over its text.
    const std::size_t first = shown.output.find(" entries");
    const std::vector<std::string> then = testing::rendered_lines(shown.output.substr(0, first + 8));
    const std::string count = " " + std::to_string(counts[0]) + " entries";
    const std::string tag = numbered_tag(static_cast<int>(counts[0]));
    if (elist) {
      // The tag of 10 characters and 39 blanks fill 49 columns, so the counter begins in column 50
      // with its own blank.
      EXPECT_EQ(then.back(), tag + std::string(49 - tag.size(), ' ') + count) << "at column 50 of the tag's line";
    } else {
      EXPECT_EQ(then.back(), count) << "on the empty line under the entry";
      EXPECT_EQ(then[then.size() - 2], " Last Update: 6/97");
      // Counted from the bottom: the counter, the date, the traffic, the moderator and, fifth, the
      // tag line. The number drawn must be that of the entry standing right above it.
      EXPECT_EQ(then[then.size() - 5], "**" + tag + " *(CDN) An echo");
    }
  }
}

// An import that asks about each entry is paced by the keeper: no counter is drawn, so none
// can stand in the way of a question.
TEST(ImportCounter, AnImportThatAsksIsNotCounted) {
  for (const bool elist : {true, false}) {
    int asked = 0;
    // Accepts everything, so all 8000 entries are written and a missing counter can't be put down
    // to a short list.
    const EntryQuestion accept = [&asked](ECHO&) {
      ++asked;
      return EntryChoice::kAccept;
    };
    // Runs on a terminal, so it is the question alone that keeps the counter away.
    const CountedImport shown = run_counted(elist, true, accept);
    EXPECT_EQ(asked, kLongList);
    EXPECT_EQ(shown.written, kLongList);
    EXPECT_EQ(shown.controls, "") << (elist ? "ELIST" : "CONVERT");
  }
}

}  // namespace
}  // namespace vellomar
