// Version 1 records, laid out by hand at their offsets, converted and written as version 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converters/plover.h"
#include "converters/v1_records.h"
#include "converters/v2_records.h"
#include "tests/support/byte_image.h"

namespace vellomar {
namespace {

using testing::as_string;
using testing::ByteImage;

// A version 1 address at `at`: domain 0 (50), zone 50, net 52, node 54, point 56.
void v1_address(ByteImage& image, std::size_t at, std::string_view domain, std::uint16_t zone, std::uint16_t net,
                std::uint16_t node, std::uint16_t point) {
  // A domain of 50 characters leaves no room for a terminator: the byte after it is the low byte
  // of the zone. The flag is false in that case only.
  image.text(at, domain, domain.size() < 50);
  image.u16(at + 50, zone).u16(at + 52, net).u16(at + 54, node).u16(at + 56, point);
}

// A version 2 node at `at`: name 0, domain 36, zone 60, net 62, node 64, point 66.
void v2_node(ByteImage& image, std::size_t at, std::string_view name, std::string_view domain, std::uint16_t zone,
             std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  // Only the name can fill its field here. The longest domain passed in has 23 characters, which
  // leaves the last of its 24 bytes for the terminator.
  image.text(at, name, name.size() < 36).text(at + 36, domain);
  image.u16(at + 60, zone).u16(at + 62, net).u16(at + 64, node).u16(at + 66, point);
}

// Fills the spare areas as well as the fields, since the image serves two tests: the conversion,
// which must drop the spare bytes, and the round trip, which must bring them back.
ByteImage v1_echo_image(std::string_view tag) {
  ByteImage v1(v1::kEchoSize);
  v1.text(0, tag).text(36, "A version 1 echo").text(92, "Long words").text(1116, "None");
  v1.text(1142, "Mo Messenger");
  v1_address(v1, 1178, "fidonet", 2, 250, 100, 5);
  v1.text(1236, "Ann Moderator");
  v1_address(v1, 1272, "", 1, 2, 3, 0);
  v1.text(1330, std::string(36, 'C'), false);  // a name that fills its field is carried whole
  // This domain fills all 50 bytes, more than twice what a version 2 node can hold. The conversion
  // has to cut it to 23 characters.
  v1_address(v1, 1366, std::string(50, 'D'), 3, 4, 5, 6);
  v1.text(1424, "Third");
  v1_address(v1, 1460, "othernet", 7, 8, 9, 0);
  v1.text(1518, "secret").u8(1554, 1).date(1555, 95, 14, 3).date(1559, 0, 0, 0);
  // The two counters change their order in version 2: the 321 stored here goes to 604 and the 45
  // stored further on goes to 600. Different values make a mix-up visible.
  v1.u32(1563, 321).u8(1567, 2).text(1568, "FidoNet").text(1604, "FIDO").text(1610, "World");
  v1.text(1666, "UUCP").u32(1702, 45).text(1706, "TEST.RUL").text(1720, "K1");
  // Neither fill has a place in version 2, nor has the forward name and address after them. The
  // byte at 1941, between spare areas, does: it becomes byte 589.
  v1.fill(1729, 60, 0x11).fill(1789, 59, 0x22).text(1848, "Forward Keeper");
  v1_address(v1, 1883, "fwd", 9, 9, 9, 9);
  v1.u8(1941, 0x09).fill(1942, 58, 0x33);
  return v1;
}

std::string converted_echo(const ByteImage& v1) {
  v1::echo old;
  EXPECT_TRUE(v1::read_echo(v1.span(), old));
  return as_string(write_v2_echo(v2_echo_from(old)));
}

// Version 1 keeps each name in front of a separate address. The name at 1142 and the address at
// 1178 become the one node at 181, and the next pair the node at 249. The last two node places
// stay empty.
TEST(PloverRecords, EchoTakesItsNamesAndAddressesIntoNodes) {
  ByteImage v2(kV2EchoSize);
  v2.u8(0, 2).text(1, "FIDO.TEST").text(37, "A version 1 echo").text(109, "None");
  v2_node(v2, 181, "Mo Messenger", "fidonet", 2, 250, 100, 5);
  v2_node(v2, 249, "Ann Moderator", "", 1, 2, 3, 0);
  // All 36 characters of the name arrive without a terminator, but the domain is cut. The same
  // overlong name would lose its last character on the way to version 3.
  v2_node(v2, 317, std::string(36, 'C'), std::string(23, 'D'), 3, 4, 5, 6);
  v2_node(v2, 385, "Third", "othernet", 7, 8, 9, 0);
  v2.u8(589, 0x09).u8(590, 1).date(592, 95, 14, 3);  // dates unchanged: year 95 stays 95
  v2.u32(600, 45).u32(604, 321).u8(608, 2).text(609, "FidoNet").text(645, "FIDO").text(651, "World");
  v2.text(723, "UUCP").text(795, "TEST.RUL").text(809, "K1").text(818, "secret").text(890, "Long words");

  EXPECT_EQ(converted_echo(v1_echo_image("FIDO.TEST")), v2.str());
}

TEST(PloverRecords, GroupCutsItsNetworkAndOneLiner) {
  ByteImage v1(v1::kGroupSize);
  v1.text(0, "FIDO").text(6, "FIDO.ANN").text(42, "FIDO.LST").text(122, "FIDO.NA");
  // The two people trade places: this name comes first in version 1 but lands in the third node,
  // at 1279, while the one at 295 goes to the first node, at 1143.
  v1.text(202, "Gus Keeper");
  v1_address(v1, 237, "fidonet", 2, 250, 1, 0);
  v1.text(295, "Carl Contact");
  v1_address(v1, 331, "", 2, 3, 4, 0);
  v1.text(389, "NetworkNameOf20Chars").u16(410, 0xFFFE).text(412, std::string(72, 'S'));
  v1.text(485, "FIDO.INF").text(498, "FIDO.AD").u8(511, 1);

  ByteImage v2(kV2GroupSize);
  // The network field runs from 1 to 18 and keeps 17 characters and a terminator, so
  // "NetworkNameOf20Chars" loses its last three. The one-liner has 72 bytes from 21 on and keeps
  // 71 characters.
  v2.u8(0, 2).text(1, "NetworkNameOf20Ch").u16(19, 0xFFFE).text(21, std::string(71, 'S'));
  v2.text(1117, "FIDO.INF").text(1130, "FIDO.AD");
  v2_node(v2, 1143, "Carl Contact", "", 2, 3, 4, 0);
  v2_node(v2, 1279, "Gus Keeper", "fidonet", 2, 250, 1, 0);
  v2.u8(1451, 1).text(1496, "FIDO").text(1578, "FIDO.ANN").text(1614, "FIDO.LST").text(1694, "FIDO.NA");

  v1::group old;
  ASSERT_TRUE(v1::read_group(v1.span(), old));
  EXPECT_EQ(as_string(write_v2_group(v2_group_from(old))), v2.str());
}

// The texts move down by 25 bytes. Version 1 spends 35 bytes on a name and 58 on an address, 93 in
// all, where a version 2 node takes 68, so 108 becomes 83 and 1195 becomes 1170.
TEST(PloverRecords, ConfigurationIsWrittenAs3528Bytes) {
  struct Text {
    std::size_t v1, v2;
    const char* text;
  } texts[] = {{108, 83, "MAIL\\"},        {174, 149, "RCVD\\"},      {240, 215, "SECURE\\"},
               {306, 281, "ECHOES.DAT"},   {386, 361, "KEEPER.LOG"},  {466, 441, "NET.NA"},
               {546, 521, "hatch na"},     {626, 601, "KEEPER.HLP"},  {706, 681, "edit"},
               {786, 761, "ECHO.LST"},     {866, 841, "zip list"},    {946, 921, "hatch list"},
               {1026, 1001, "KEEPER.ANN"}, {1064, 1039, "Keeping"},   {1129, 1104, "FILES\\"},
               {1195, 1170, "RULES\\"}};
  ByteImage v1(v1::kConfigSize, 0);
  v1.u8(0, 1).text(1, "Kim Keeper");
  v1_address(v1, 36, "fidonet", 2, 250, 1, 0);
  v1.u8(94, 0x03).u8(95, 0x11).u8(96, 0x22).u8(97, 0x04).u8(98, 0x05);
  // The three words from 99 on are kept. The bytes at 105 to 107 and the word at 1062 are not:
  // their places in version 2, 80 to 82 and 1037, stay zero in the expected image.
  v1.u16(99, 150).u16(101, 180).u16(103, 30).fill(105, 2, 0x66).u8(107, 2).u16(1062, 7);
  for (const Text& t : texts) v1.text(t.v1, t.text);
  v1.text(1261, "Echolist");
  v1_address(v1, 1296, "", 2, 2, 2, 0);
  v1.text(1354, "Sub Mitter");
  v1_address(v1, 1389, "", 2, 250, 2, 0);
  // From here to the end of the record nothing is carried over. The expected image has no entry
  // behind the node at 1304.
  v1.text(1447, "process").text(1482, "MOD UPD").text(1517, "QUERY").text(1552, "COOK");
  v1.fill(1587, 13, 0x77).u8(1600, 2).text(1601, "DEFAULT").fill(3601, 2, 0x44);

  ByteImage v2(kV2ShortConfigSize);
  v2.u8(0, 2);
  v2_node(v2, 1, "Kim Keeper", "fidonet", 2, 250, 1, 0);
  v2.u8(69, 0x03).u8(70, 0x11).u8(71, 0x22).u8(72, 0x04).u8(73, 0x05);
  v2.u16(74, 150).u16(76, 180).u16(78, 30);
  for (const Text& t : texts) v2.text(t.v2, t.text);
  v2_node(v2, 1236, "Echolist", "", 2, 2, 2, 0);
  v2_node(v2, 1304, "Sub Mitter", "", 2, 250, 2, 0);

  v1::Config old;
  ASSERT_TRUE(v1::read_config(v1.span(), old));
  EXPECT_EQ(as_string(write_short_v2_config(v2_config_from(old))), v2.str());
}

TEST(PloverRecords, VersionOneReadersTakeExactlyTheirSize) {
  v1::echo e;
  v1::group g;
  v1::Config c;
  v1::NetAddress a;
  // One byte longer than the configuration, which the second round needs in full. Every byte is
  // zero, so the length is the one thing that differs between the two rounds.
  const std::vector<std::uint8_t> big(v1::kConfigSize + 1, 0);
  for (std::size_t delta : {0u, 2u}) {
    EXPECT_FALSE(v1::read_echo(std::span(big).first(v1::kEchoSize - 1 + delta), e));
    EXPECT_FALSE(v1::read_group(std::span(big).first(v1::kGroupSize - 1 + delta), g));
    EXPECT_FALSE(v1::read_config(std::span(big).first(v1::kConfigSize - 1 + delta), c));
    EXPECT_FALSE(v1::read_net_address(std::span(big).first(v1::kNetAddressSize - 1 + delta), a));
  }
  const ByteImage image = v1_echo_image("X");
  ASSERT_TRUE(v1::read_echo(image.span(), e));
  // The refused reads above used the same object. After a successful read it must give back every
  // byte of the image, with nothing left over from them.
  EXPECT_EQ(as_string(v1::write_echo(e)), image.str()) << "spare bytes included";
}

}  // namespace
}  // namespace vellomar
