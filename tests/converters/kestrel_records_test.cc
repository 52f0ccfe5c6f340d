// Version 2 records, laid out by hand at their offsets, converted and written as version 3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converters/kestrel.h"
#include "converters/v2_records.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/byte_image.h"

namespace vellomar {
namespace {

using testing::as_string;
using testing::ByteImage;

// A version 2 node at `at`: name 0, domain 36, zone 60, net 62, node 64, point 66.
void v2_node(ByteImage& image, std::size_t at, std::string_view name, std::string_view domain, std::uint16_t zone,
             std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  // The flag is false just for text that fills its field. A 36-character name at 181 ends at 216,
  // so a byte after it would already be the domain's first, and the 24-byte domain runs the same
  // way into the zone at 60.
  image.text(at, name, name.size() < 36).text(at + 36, domain, domain.size() < 24);
  image.u16(at + 60, zone).u16(at + 62, net).u16(at + 64, node).u16(at + 66, point);
}

// A version 3 node at `at`: name 0, email 36, zone 116, net 118, node 120, point 122, domain 124.
void v3_node(ByteImage& image, std::size_t at, std::string_view name, std::string_view email,
             std::string_view domain, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
             std::uint16_t point) {
  image.text(at, name).text(at + 36, email).text(at + 124, domain);
  // The domain at 124 is 24 bytes long, so a version 3 node takes 148 bytes against 68 in version
  // 2. The node offsets in the expected images step by that amount: 181, 329, 477, 625.
  image.u16(at + 116, zone).u16(at + 118, net).u16(at + 120, node).u16(at + 122, point);
}

// Runs the whole path an echo takes: bytes to v2echo, v2echo to the version 3 record, and that
// record back to bytes. The read is checked with EXPECT because a function that returns a value
// cannot hold a gtest ASSERT.
std::string converted_echo(const ByteImage& v2) {
  v2echo old;
  EXPECT_TRUE(read_v2_echo(v2.span(), old));
  return as_string(write_echo_record(v3_echo_from(old)));
}

TEST(KestrelRecords, EchoKeepsItsFieldsMovesTheEmailAndMendsYears) {
  ByteImage v2(kV2EchoSize);
  // The tag and the short description carry trailing blanks on purpose. The expected image has
  // "FIDO.TEST" and "Test echo" with zeros where the blanks stood.
  v2.u8(0, 2).text(1, "FIDO.TEST   ").text(37, "Test echo  ").text(109, "Members only");
  v2_node(v2, 181, "joe@example.com  ", "fidonet", 2, 250, 100, 5);
  v2_node(v2, 249, "Ann Moderator   ", "", 1, 2, 3, 0);
  // A name and domain that fill their fields keep 35 and 23 characters.
  v2_node(v2, 317, std::string(36, 'B'), "ABCDEFGHIJKLMNOPQRSTUVWX", 3, 4, 5, 6);
  v2_node(v2, 385, "Cy  ", "", 0, 0, 0, 0);
  // Nodes five and six are filled so that losing them shows. Their places in version 3 would be
  // 773 and 921, and the expected image leaves both empty.
  v2_node(v2, 453, "Dee the fourth", "", 9, 9, 9, 9);
  v2_node(v2, 521, "Eve the fifth", "", 9, 9, 9, 9);
  // The bytes at 589 and 590 move to 1069 and 1070. The 7 at 591 has no counterpart in the
  // expected image, so it must not turn up at 1071.
  v2.u8(589, 0x05).u8(590, 1).u8(591, 7);
  v2.date(592, 95, 14, 3).date(596, 5, 1, 2);  // deletion at 854 stays zero
  // The second counter has all its bits set, which shows that the full 32 bits reach 1084
  // unchanged.
  v2.u32(600, 1234).u32(604, 0xFFFFFFFF).u8(608, 4);
  v2.text(609, "FidoNet").text(645, "FIDO").text(651, "World").text(723, "UUCP");
  v2.text(795, "TEST.RUL").text(809, "K1").text(818, "secret");
  // These 32 bytes of 0xAA stand between the deletion date and the long description. None of them
  // may appear in the output, while the description behind them moves from 890 to 1370.
  v2.fill(858, 32, 0xAA).text(890, "The long description");

  ByteImage v3(kEchoSize);
  v3.u8(0, 3).text(1, "FIDO.TEST").text(37, "Test echo").text(109, "Members only");
  // The email takes the whole version 2 name; only the name loses its trailing blanks.
  v3_node(v3, 181, "joe@example.com", "joe@example.com  ", "fidonet", 2, 250, 100, 5);
  v3_node(v3, 329, "Ann Moderator", "", "", 1, 2, 3, 0);
  v3_node(v3, 477, std::string(35, 'B'), "", "ABCDEFGHIJKLMNOPQRSTUVW", 3, 4, 5, 6);
  v3_node(v3, 625, "Cy", "", "", 0, 0, 0, 0);
  v3.u8(1069, 0x05).u8(1070, 1);
  // A date of all zeros goes through the year rule as well: year 0 becomes 2000 and the other two
  // parts stay 0. A blank date is therefore no longer all zeros once converted.
  v3.date(1072, 1995, 14, 3).date(1076, 2005, 1, 2).date(1334, 2000, 0, 0);
  v3.u32(1080, 1234).u32(1084, 0xFFFFFFFF).u8(1088, 4);
  v3.text(1089, "FidoNet").text(1125, "FIDO").text(1131, "World").text(1203, "UUCP");
  v3.text(1275, "TEST.RUL").text(1289, "K1").text(1298, "secret").text(1370, "The long description");

  // Comparing whole images checks the gaps too: a byte written where nothing was laid out fails
  // the test just as a wrong field does.
  EXPECT_EQ(converted_echo(v2), v3.str());
}

// The cases stand on both sides of the turning point: 79 becomes 2079 and 80 becomes 1980. Years
// stored in full, such as 1998 and 2003, must pass through without anything added.
TEST(KestrelRecords, YearsGoThroughTheCenturyRule) {
  struct Case {
    std::uint16_t stored;
    std::uint16_t expected;
  } cases[] = {{95, 1995}, {5, 2005}, {0, 2000}, {80, 1980}, {79, 2079}, {1998, 1998}, {2003, 2003}};
  for (const Case& c : cases) {
    ByteImage v2(kV2EchoSize);
    // The same year goes into all three dates, so a date that misses the rule is caught. The other
    // two parts differ from date to date.
    v2.u8(0, 2).date(592, c.stored, 1, 1).date(596, c.stored, 2, 2).date(854, c.stored, 3, 3);
    const std::string v3 = converted_echo(v2);
    for (std::size_t at : {1072u, 1076u, 1334u}) {
      // The year is stored low byte first. 1995 is 0x07CB, and where char is signed the byte 0xCB
      // would read as -53, so both bytes are made unsigned before they are joined.
      const int year = static_cast<std::uint8_t>(v3[at]) | static_cast<std::uint8_t>(v3[at + 1]) << 8;
      EXPECT_EQ(year, c.expected) << "stored " << c.stored << " at " << at;
    }
  }
}

// Calls nodecopy by itself to separate its work from that of the echo conversion: the at sign
// decides whether the email is filled, and the trimming of names is not done here.
TEST(KestrelRecords, OnlyANameWithAnAtSignFillsTheEmail) {
  v2Node plain;
  plain.name.assign("Joe Moderator");
  EXPECT_TRUE(nodecopy(plain).email.empty());
  v2Node address;
  address.name.assign("joe@example.com   ");
  const NODE n = nodecopy(address);
  EXPECT_EQ(n.email.str(), "joe@example.com   ") << "the whole version 2 name";
  EXPECT_EQ(n.name.str(), "joe@example.com   ") << "trailing blanks go only in an echo's names";
}

TEST(KestrelRecords, GroupKeepsItsKeyFieldsAndDropsTheRest) {
  ByteImage v2(kV2GroupSize, 0);
  // The long text at 93 is set here but missing from the expected image, unlike the one-liner at
  // 21, which keeps its offset.
  v2.u8(0, 2).text(1, "FidoNet").u16(19, 2).text(21, "The Fido group").text(93, "long text");
  v2.text(1117, "FIDO.INF").text(1130, "FIDO.AD");
  v2_node(v2, 1143, "Carl Contact", "fidonet", 2, 3, 4, 0);
  // Of the four nodes only the first and third survive. The third moves from 1279 to 1439, which
  // is 1143 plus two nodes of 148 bytes, and the places of the second and fourth stay empty.
  v2_node(v2, 1211, "Second Contact", "", 5, 5, 5, 5);
  v2_node(v2, 1279, "gus@keeper.org", "", 2, 250, 1, 0);
  v2_node(v2, 1347, "Empty", "", 6, 6, 6, 6);
  // Only the byte at 1451 is kept from this line. The password, both dates and the text at 1460
  // are filled in so that their absence from the result is really tested.
  v2.text(1415, "pw").u8(1451, 1).date(1452, 95, 1, 1).date(1456, 96, 2, 2).text(1460, "Orig");
  v2.text(1496, "FIDO").text(1502, "World").u32(1574, 77).text(1578, "FIDO.ANN");
  v2.text(1614, "FIDO.LST").text(1694, "FIDO.NA").fill(1774, 5, 0x55);

  ByteImage v3(kGroupSize);
  v3.u8(0, 3).text(1, "FidoNet").u16(19, 2).text(21, "The Fido group");
  v3.text(1117, "FIDO.INF").text(1130, "FIDO.AD");
  v3_node(v3, 1143, "Carl Contact", "", "fidonet", 2, 3, 4, 0);
  v3_node(v3, 1439, "gus@keeper.org", "gus@keeper.org", "", 2, 250, 1, 0);
  // What follows the nodes moves up by 320 bytes, 80 for each of the four nodes: 1451 becomes
  // 1771, 1496 becomes 1816 and 1694 becomes 2014.
  v3.u8(1771, 1).text(1816, "FIDO").text(1898, "FIDO.ANN").text(1934, "FIDO.LST").text(2014, "FIDO.NA");

  v2group old;
  ASSERT_TRUE(read_v2_group(v2.span(), old));
  EXPECT_EQ(as_string(write_group_record(v3_group_from(old))), v3.str());
}

// Each configuration text at its version 2 and version 3 offset; `quorven` says whether the
// moderator program's configuration keeps it.
struct ConfigText {
  std::size_t v2, v3;
  const char* text;
  bool quorven;
};
// The offsets grow by 80 for each node in front of the text. Rows up to 1170 have one node before
// them, so 83 becomes 163. The last two have three, so 1372 becomes 1612.
constexpr ConfigText kConfigTexts[] = {
    {83, 163, "MAIL\\", true},         {149, 229, "RCVD\\", true},        {215, 295, "SECURE\\", true},
    {281, 361, "ECHOES.DAT", true},    {361, 441, "KEEPER.LOG", true},    {441, 521, "NET.NA", true},
    {521, 601, "hatch na", true},      {601, 681, "KEEPER.HLP", true},    {681, 761, "edit", true},
    {761, 841, "ECHO.LST", true},      {841, 921, "zip list", true},      {921, 1001, "hatch list", true},
    {1001, 1081, "KEEPER.ANN", true},  {1039, 1119, "Keeping lists", true}, {1104, 1184, "FILES\\", true},
    {1170, 1250, "RULES\\", true},     {1372, 1612, "Announcer", false},  {1547, 1787, "NET.NO", false},
};

// Shared by the conversion test and the round trip. The spare bytes at 1627 and 3631 are filled
// because the round trip has to return them, while the conversion has to leave them out.
ByteImage v2_config_image() {
  ByteImage v2(kV2ConfigSize, 0);
  v2.u8(0, 2);
  v2_node(v2, 1, "Kim Keeper", "fidonet", 2, 250, 1, 0);
  v2.u8(69, 0x03).u8(70, 0x11).u8(71, 0x22).u8(72, 0x04).u8(73, 0x05);
  v2.u16(74, 150).u16(76, 180).u16(78, 30).u8(80, 1).u8(81, 0x10).u8(82, 2).u16(1037, 7);
  for (const ConfigText& t : kConfigTexts) v2.text(t.v2, t.text);
  v2_node(v2, 1236, "Echolist", "", 2, 2, 2, 0);
  v2_node(v2, 1304, "sub@keeper.org", "", 2, 250, 2, 0);
  // None of these four texts reaches the converted configuration, whichever program it is written
  // for.
  v2.text(1407, "process").text(1442, "MOD UPD").text(1477, "QUERY").text(1512, "COOK");
  v2.fill(1627, 3, 0x33).u8(1630, 2).text(1631, "DEFAULT.TAG").fill(3631, 2, 0x44);
  return v2;
}

TEST(KestrelRecords, ConfigurationIsWrittenAsItsFirst4501Bytes) {
  for (const bool quorven : {false, true}) {
    SCOPED_TRACE(quorven ? "QUORVEN.CFG" : "VELLOMAR.CFG");
    ByteImage v3(kConverterConfigSize);
    v3.u8(0, 3);
    v3_node(v3, 1, "Kim Keeper", "", "fidonet", 2, 250, 1, 0);
    v3.u8(149, 0x03).u8(150, 0x11).u8(151, 0x22).u8(152, 0x04).u8(153, 0x05);
    v3.u16(154, 150).u16(156, 180).u16(158, 30);
    // With quorven set these four values must be zero in the output, although the version 2 image
    // holds a value for each of them.
    if (!quorven) v3.u8(160, 1).u8(161, 0x10).u8(162, 2).u16(1117, 7);
    for (const ConfigText& t : kConfigTexts) {
      if (t.quorven || !quorven) v3.text(t.v3, t.text);
    }
    v3_node(v3, 1316, "Echolist", "", "", 2, 2, 2, 0);
    v3_node(v3, 1464, "sub@keeper.org", "sub@keeper.org", "", 2, 250, 2, 0);

    v2Config old;
    // The image is a temporary that lasts until the reader returns. The lines after this one work
    // from old alone.
    ASSERT_TRUE(read_v2_config(v2_config_image().span(), old));
    EXPECT_EQ(as_string(write_v3_config(v3_config_from(old, quorven))), v3.str());
  }
}

TEST(KestrelRecords, VersionTwoReadersTakeExactlyTheirSize) {
  v2echo e;
  v2group g;
  v2Config c;
  v2Node n;
  // The configuration check with delta 2 takes kV2ConfigSize + 1 bytes, which is the whole vector.
  // std::span::first may not be asked for more than the span holds.
  const std::vector<std::uint8_t> big(kV2ConfigSize + 1, 0);
  for (std::size_t delta : {0u, 2u}) {  // one byte short, one byte over
    EXPECT_FALSE(read_v2_echo(std::span(big).first(kV2EchoSize - 1 + delta), e));
    EXPECT_FALSE(read_v2_group(std::span(big).first(kV2GroupSize - 1 + delta), g));
    EXPECT_FALSE(read_v2_config(std::span(big).first(kV2ConfigSize - 1 + delta), c));
    EXPECT_FALSE(read_v2_node(std::span(big).first(kV2NodeSize - 1 + delta), n));
  }
}

TEST(KestrelRecords, VersionTwoRecordsReadBackWhatWasWritten) {
  const ByteImage config = v2_config_image();
  v2Config c;
  ASSERT_TRUE(read_v2_config(config.span(), c));
  EXPECT_EQ(as_string(write_v2_config(c)), config.str()) << "spare bytes included";
  // The defaults begin at 1630 with their own version byte, so the tag is at 1631, one byte in,
  // just as in an echo record.
  EXPECT_EQ(c.defaults.areatag.str(), "DEFAULT.TAG");
  EXPECT_EQ(c.SubmitFrom.net, 250);
}

}  // namespace
}  // namespace vellomar
