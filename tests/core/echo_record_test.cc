/*
 * Checks the byte layout of the fixed-size date, node and echo records, and the text and date
 * helpers that work beside them. The layout tests fill a record, build the expected image
 * separately with put_text and put_u16 at literal offsets, and compare it with what the writer
 * returns. The hand-built image then goes through the reader, so an offset error shared by writer
 * and reader still shows. The remaining tests are mostly tables of inputs and expected results for
 * address parsing, address formatting, year normalization and age in days.
 */
#include "core/echo_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vellomar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the characters without their terminator, so the zero that ends the text must already be
// in the image or be set by the caller. The caller must also keep offset plus length inside the
// image.
void put_text(Bytes& image, std::size_t offset, const char* text) {
  std::memcpy(image.data() + offset, text, std::strlen(text));
}
// Stores the low byte first by shifting, whatever the byte order of the host: 0x0102 becomes 02
// 01.
void put_u16(Bytes& image, std::size_t offset, std::uint16_t v) {
  image[offset] = static_cast<std::uint8_t>(v & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Reports the first differing offset, which names the field that moved.
void expect_same_bytes(const Bytes& got, const Bytes& want) {
  // The sizes must match before the loop indexes both images. A failed ASSERT leaves only this
  // helper, so the calling test still runs its later lines.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "first difference at offset " << i;
  }
}

TEST(DateRecord, FieldsLandAtTheirOffsets) {
  date d;
  d.da_year = 2003;  // 0x07D3
  d.da_day = 15;
  d.da_mon = 3;
  expect_same_bytes(write_date(d), Bytes{0xD3, 0x07, 15, 3});

  date back;
  // The first two bytes form 0xFFFE, which as a signed 16-bit year is 65534 - 65536 = -2.
  ASSERT_TRUE(read_date(Bytes{0xFE, 0xFF, 0x1F, 0x0C}, back));
  EXPECT_EQ(back.da_year, -2);  // signed, low byte first
  EXPECT_EQ(back.da_day, 31);
  EXPECT_EQ(back.da_mon, 12);
}

TEST(NodeRecord, FieldsLandAtTheirOffsets) {
  NODE n;
  n.name.assign("Ann Moderator");
  n.email.assign("ann@example.org");
  n.zone = 0x0102;
  n.net = 0x0304;
  n.node = 0xFFEE;
  n.point = 7;
  n.domain.assign("fidonet");

  // Starting from zeros also pins the unused tail of the text fields: a stray byte written behind
  // a short name fails the comparison.
  Bytes want(kNodeSize, 0);
  put_text(want, 0, "Ann Moderator");
  put_text(want, 36, "ann@example.org");
  put_u16(want, 116, 0x0102);
  put_u16(want, 118, 0x0304);
  put_u16(want, 120, 0xFFEE);
  put_u16(want, 122, 7);
  put_text(want, 124, "fidonet");
  expect_same_bytes(write_node(n), want);

  NODE back;
  ASSERT_TRUE(read_node(want, back));
  EXPECT_EQ(back, n);
  EXPECT_EQ(back.node, 0xFFEE);  // unsigned: FF stays 255, not -1
}

// Every field set to something of its own, and the image written out by hand.
TEST(EchoRecord, FieldsLandAtTheirOffsets) {
  ECHO e;
  e.version = 3;
  e.areatag.assign("COOKING");
  e.ShortDesc.assign("Recipes");
  e.Restr.assign("/MOD");
  e.Msgr.name.assign("Keeper");
  e.Msgr.zone = 2;
  e.Mod[0].name.assign("Mod Zero");
  e.Mod[2].net = 0x1234;
  e.Mod[4].domain.assign("last");
  e.RestFlag = 0x9C;
  e.ActiveStatus = 2;
  e.OtherFlag = -1;
  e.creation = {2003, 1, 2};
  e.update = {2026, 12, 11};
  e.nodes = 0x01020304;
  e.traffic = -1;
  e.TrafficPeriod = 5;
  e.OrigNetw.assign("FidoNet");
  e.group.assign("FOOD");
  e.distribution.assign("World");
  e.gates.assign("None");
  e.RuleFile.assign("COOKING.RUL");
  e.key.assign("cook");
  e.password.assign("secret");
  e.deletion = {1999, 31, 12};
  e.space.Language.assign("English");
  e.space.WarnCount = 0x0203;
  e.space.reserved = {0xA1, 0xA2, 0xA3, 0xA4};
  e.LongDesc.assign("All about cooking.");
  // Set after assign, and far behind the terminator of the short text, so it shows that the whole
  // field is stored and not just the visible string.
  e.LongDesc.raw[1110] = 'Z';  // the very last byte of the record

  Bytes want(kEchoSize, 0);
  want[0] = 3;
  put_text(want, 1, "COOKING");
  put_text(want, 37, "Recipes");
  put_text(want, 109, "/MOD");
  put_text(want, 181, "Keeper");
  put_u16(want, 181 + 116, 2);
  put_text(want, 329, "Mod Zero");
  // The five Mod entries start at 329 and take 148 bytes each, with net at 118 inside an entry.
  // For Mod[2] that gives 329 + 296 + 118 = 743. The array ends at 329 + 5 * 148 = 1069, where
  // RestFlag follows.
  put_u16(want, 329 + 2 * 148 + 118, 0x1234);
  put_text(want, 329 + 4 * 148 + 124, "last");
  want[1069] = 0x9C;
  want[1070] = 2;
  want[1071] = 0xFF;
  put_u16(want, 1072, 2003);
  want[1074] = 1;  // day before month
  want[1075] = 2;
  put_u16(want, 1076, 2026);
  want[1078] = 12;
  want[1079] = 11;
  // nodes is four bytes wide, low byte first, so 0x01020304 is stored as 04 03 02 01.
  want[1080] = 0x04;
  want[1081] = 0x03;
  want[1082] = 0x02;
  want[1083] = 0x01;
  for (std::size_t i = 1084; i < 1088; ++i) want[i] = 0xFF;
  want[1088] = 5;
  put_text(want, 1089, "FidoNet");
  put_text(want, 1125, "FOOD");
  put_text(want, 1131, "World");
  put_text(want, 1203, "None");
  put_text(want, 1275, "COOKING.RUL");
  put_text(want, 1289, "cook");
  put_text(want, 1298, "secret");
  put_u16(want, 1334, 1999);
  want[1336] = 31;
  want[1337] = 12;
  put_text(want, 1338, "English");
  put_u16(want, 1364, 0x0203);
  want[1366] = 0xA1;
  want[1367] = 0xA2;
  want[1368] = 0xA3;
  want[1369] = 0xA4;
  put_text(want, 1370, "All about cooking.");
  // LongDesc starts at 1370, so its index 1110 lands at 2480, the last offset of a 2481-byte
  // record.
  want[2480] = 'Z';
  expect_same_bytes(write_echo_record(e), want);

  ECHO back;
  ASSERT_TRUE(read_echo_record(want, back));
  EXPECT_EQ(back, e);
}

// The layout test depends on this: it leaves some fields unset and expects zeros for them.
TEST(EchoRecord, NewRecordIsAllZero) {
  const Bytes image = write_echo_record(ECHO{});
  ASSERT_EQ(image.size(), kEchoSize);
  EXPECT_EQ(image, Bytes(kEchoSize, 0));
}

TEST(EchoRecord, BytesBehindTerminatorsSurviveARewrite) {
  Bytes old(kEchoSize);
  // The cast keeps the low 8 bits. Because 7 is odd, any 256 neighbouring offsets hold 256
  // different values, so a shifted or swapped byte shows up. Text fields are filled to the end
  // this way, and areatag holds no zero at all.
  for (std::size_t i = 0; i < old.size(); ++i) old[i] = static_cast<std::uint8_t>(i * 7 + 3);
  ECHO e;
  ASSERT_TRUE(read_echo_record(old, e));
  expect_same_bytes(write_echo_record(e), old);

  // A shorter tag ends with a new terminator; what stood behind it stays.
  e.areatag.assign("NEW");
  Bytes want = old;
  put_text(want, 1, "NEW");
  // The tag starts at offset 1, so the three letters take 1 to 3 and the terminator falls on 4.
  // The pattern bytes from offset 5 on must stay as they were.
  want[4] = 0;
  expect_same_bytes(write_echo_record(e), want);
}

TEST(EchoRecord, ReadersRefuseImagesOfAnotherSize) {
  ECHO e;
  e.areatag.assign("KEEP");
  const ECHO before = e;
  // An empty image and sizes one byte off on both sides: the length must match exactly, so a
  // longer image is refused too rather than cut.
  for (std::size_t size : {std::size_t{0}, kEchoSize - 1, kEchoSize + 1}) {
    EXPECT_FALSE(read_echo_record(Bytes(size, 0x41), e)) << size;
    EXPECT_EQ(e, before) << "refused image of " << size << " bytes changed the record";
  }
  NODE n;
  EXPECT_FALSE(read_node(Bytes(kNodeSize - 1, 1), n));
  EXPECT_FALSE(read_node(Bytes(kNodeSize + 1, 1), n));
  date d;
  EXPECT_FALSE(read_date(Bytes(3, 1), d));
  EXPECT_FALSE(read_date(Bytes(5, 1), d));
  EXPECT_FALSE(d.is_set());
}

// One input text and the address fields expected from it; an empty domain means the field must end
// up empty.
struct AddressCase {
  const char* text;
  std::uint16_t zone, net, node, point;
  const char* domain;
};

TEST(ParseAddress, FillsTheAddressFields) {
  const std::vector<AddressCase> cases = {
      {"2:250/100.5", 2, 250, 100, 5, ""},
      {"2:250/100.5@fidonet", 2, 250, 100, 5, "fidonet"},
      {"2:250/100", 2, 250, 100, 0, ""},
      {"250/100", 9, 250, 100, 0, ""},     // default zone
      {"100", 9, 0, 100, 0, ""},           // no net: shown as no address
      {"Internet", 9, 0, 0, 0, "Internet"},
      {"internet 2:250/1", 9, 0, 0, 0, "internet 2:250/1"},  // a name is taken whole
      {".5", 9, 0, 0, 5, ""},
      {"1:2/3@", 1, 2, 3, 0, ""},
      {"@fidonet", 9, 0, 0, 0, "fidonet"},
      {"1:2/3.4@a.b", 1, 2, 3, 4, "a.b"},
      {"2:250/100.  12x", 2, 250, 100, 12, ""},
      {"2:250/100. -7", 2, 250, 100, 65529, ""},  // a sign is allowed; the field is 16 bits
      {"2:250/100 and more", 2, 250, 100, 0, ""},
      {"2:250/100\r\n", 2, 250, 100, 0, ""},
      {"2:2x5/1", 2, 25, 1, 0, ""},         // other characters are skipped
      {"1:65536/70000", 1, 0, 4464, 0, ""},  // the accumulator wraps at 16 bits
      {"3:4", 3, 0, 4, 0, ""},
  };
  for (const AddressCase& c : cases) {
    NODE n;
    // Seeding the domain shows that parsing a text without one clears the old value instead of
    // leaving it.
    n.domain.assign("OLD");
    // The default zone 9 is spelled out in none of the texts, so a 9 in the result can only come
    // from this argument. Numbers wrap to 16 bits: 70000 - 65536 = 4464, and -7 becomes 65536 - 7
    // = 65529.
    EXPECT_EQ(parse_address(c.text, n, 9), 0) << c.text;
    EXPECT_EQ(n.zone, c.zone) << c.text;
    EXPECT_EQ(n.net, c.net) << c.text;
    EXPECT_EQ(n.node, c.node) << c.text;
    EXPECT_EQ(n.point, c.point) << c.text;
    EXPECT_EQ(n.domain.str(), c.domain) << c.text;
  }
}

// Empty text differs from text without a domain: the zone becomes 0 and not the default 2 passed
// in, and the old domain is left alone.
TEST(ParseAddress, EmptyTextZeroesTheNumbersAndKeepsTheDomain) {
  NODE n;
  n.zone = n.net = n.node = n.point = 5;
  n.domain.assign("kept");
  EXPECT_EQ(parse_address("", n, 2), 0);
  EXPECT_EQ(n.zone, 0);
  EXPECT_EQ(n.net, 0);
  EXPECT_EQ(n.node, 0);
  EXPECT_EQ(n.point, 0);
  EXPECT_EQ(n.domain.str(), "kept");
}

TEST(ParseAddress, LongDomainsAreCutTo23AndNameAndEmailStay) {
  const std::string long_text(30, 'd');
  NODE n;
  n.name.assign("Ann");
  n.email.assign("ann@example.org");
  parse_address(long_text, n, 1);
  // The domain field has 24 bytes and the last is kept for the terminator, which leaves 23
  // characters. The limit is tested both for a bare name and for a domain after the at sign.
  EXPECT_EQ(n.domain.str(), std::string(23, 'd'));
  EXPECT_EQ(n.domain.raw[23], '\0');
  parse_address("1:2/3@" + long_text, n, 1);
  EXPECT_EQ(n.domain.str(), std::string(23, 'd'));
  EXPECT_EQ(n.name.str(), "Ann");
  EXPECT_EQ(n.email.str(), "ann@example.org");
}

TEST(FormatAddress, PrintsTheTextForm) {
  struct Case {
    std::uint16_t zone, net, node, point;
    const char* domain;
    const char* want;
  };
  const std::vector<Case> cases = {
      {2, 250, 100, 5, "fidonet", "2:250/100.5@fidonet"},
      {2, 250, 100, 0, "", "2:250/100"},
      {2, 250, 100, 0, "fidonet", "2:250/100@fidonet"},
      {0, 0, 0, 0, "", ""},
      {1, 0, 5, 3, "Internet", "Internet"},  // no net: the bare name alone
      {1, 0, 5, 3, "", ""},
      {65535, 65535, 65535, 65535, "", "65535:65535/65535.65535"},
  };
  for (const Case& c : cases) {
    NODE n;
    n.zone = c.zone;
    n.net = c.net;
    n.node = c.node;
    n.point = c.point;
    n.domain.assign(c.domain);
    EXPECT_EQ(format_address(n), c.want) << c.want;
  }
}

TEST(FormatAddress, IsTheInverseOfParse) {
  // Only texts that survive the trip unchanged belong here. Those with a net spell out their zone,
  // because a zone filled in from the default 7 would be printed and differ from the input.
  for (const char* text : {"2:250/100.5@fidonet", "2:250/100", "1:2/3.4", "Internet", "3:5/0@x"}) {
    NODE n;
    parse_address(text, n, 7);
    EXPECT_EQ(format_address(n), text);
  }
  NODE bare;
  parse_address("1:2/3@", bare, 7);
  EXPECT_EQ(format_address(bare), "1:2/3");  // a lone at sign leaves no domain to print
}

// The cases fit two steps: a year below 100 gains 1900, then a result below 1980 gains 100. So 79
// becomes 1979 and then 2079, 1975 becomes 2075, and 100 skips the first step and ends as 200.
TEST(NormalizeYear, MakesFourDigitYears) {
  const std::vector<std::pair<int, int>> cases = {
      {99, 1999}, {80, 1980}, {79, 2079}, {3, 2003}, {0, 2000},
      {2003, 2003}, {1980, 1980}, {1975, 2075}, {100, 200},
  };
  for (const auto& [year, want] : cases) EXPECT_EQ(normalize_year(year), want) << year;
}

TEST(AgeInDays, CountsYearsMonthsAndDaysIn16Bits) {
  // Date initializers run year, day, month, so this is 22 December 2026.
  const date today{2026, 22, 12};
  struct Case {
    date when;
    date now;
    int want;
  };
  // Age is 365 per year plus 30 per month plus the day difference, without leap days. From 28
  // February to 1 March that gives 30 - 27 = 3. The last case yields 43800, which as a signed
  // 16-bit number is -21736.
  const std::vector<Case> cases = {
      {{2026, 22, 12}, today, 0},
      {{2025, 22, 12}, today, 365},
      {{25, 22, 12}, today, 365},           // two-digit year read as 2025
      {{99, 22, 12}, today, 365 * 27},      // 1999
      {{2026, 1, 11}, today, 30 + 21},
      {{2026, 28, 2}, {2026, 1, 3}, 30 - 27},  // a month counts 30 days
      {{2027, 22, 12}, today, -365},        // a date in the future
      {{1980, 1, 1}, {2100, 1, 1}, 365 * 120 - 65536},  // wraps
  };
  for (const Case& c : cases) {
    // The current date is the first argument, although the table lists it second; swapping them
    // would flip the sign.
    EXPECT_EQ(age_in_days(c.now, c.when), c.want) << c.when.da_year << "-" << int(c.when.da_mon) << "-"
                                                   << int(c.when.da_day);
  }
}

}  // namespace
}  // namespace vellomar
