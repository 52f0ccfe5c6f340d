/*
 * Checks write_message_header and read_message_header against an image of the stored message
 * header built byte by byte. sample_header and sample_image describe the same header twice, once
 * as fields and once as bytes, so a change to one needs the same change in the other. Further
 * tests damage or resize the image to show what reading keeps and what it refuses.
 */
#include "core/message_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vellomar {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies no terminator; the zero-filled image supplies it.
void put_text(Bytes& image, std::size_t offset, const char* text) {
  std::memcpy(image.data() + offset, text, std::strlen(text));
}
// Low byte first on any machine, as the shifts don't depend on its byte order.
void put_u16(Bytes& image, std::size_t offset, std::uint16_t v) {
  image[offset] = static_cast<std::uint8_t>(v & 0xFF);
  image[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

MessageHeader sample_header() {
  MessageHeader h;
  h.from_name.assign("Echo Keeper");
  h.to_name.assign("Area Moderator");
  h.subject.assign("ECHO_TAG echolist entry");
  h.date_text.assign("05 Mar 03  14:07:08");
  // No two bytes of these numbers are alike, so swapped fields or swapped bytes show up as a
  // difference.
  h.times_read = 0x0102;
  h.dest_node = 0x0304;
  h.orig_node = 0x0506;
  h.cost = 0x0708;
  h.orig_net = 0x090A;
  h.dest_net = 0x0B0C;
  h.dest_zone = 0x0D0E;
  h.orig_zone = 0x0F10;
  h.dest_point = 0x1112;
  h.orig_point = 0x1314;
  h.reply_to = 0x1516;
  h.attribute = 0x1718;
  h.next_reply = 0xFF1A;
  return h;
}

// The same header laid out by hand from the offset table.
Bytes sample_image() {
  Bytes image(kMessageHeaderSize, 0);
  put_text(image, 0, "Echo Keeper");
  put_text(image, 36, "Area Moderator");
  put_text(image, 72, "ECHO_TAG echolist entry");
  put_text(image, 144, "05 Mar 03  14:07:08");
  const std::uint16_t words[] = {0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E,
                                 0x0F10, 0x1112, 0x1314, 0x1516, 0x1718, 0xFF1A};
  // Thirteen words of two bytes run from offset 164 to 189, right behind the date text at 144.
  for (std::size_t i = 0; i < std::size(words); ++i) put_u16(image, 164 + 2 * i, words[i]);
  return image;
}

TEST(MessageHeader, FieldsLandAtTheirOffsets) {
  const Bytes got = write_message_header(sample_header());
  const Bytes want = sample_image();
  ASSERT_EQ(got.size(), kMessageHeaderSize);
  for (std::size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "first difference at offset " << i;
}

TEST(MessageHeader, ReadsTheHandMadeImageBack) {
  MessageHeader h;
  ASSERT_TRUE(read_message_header(sample_image(), h));
  EXPECT_EQ(h, sample_header());
  EXPECT_EQ(h.next_reply, 0xFF1A);  // high bytes above 127 are not sign-extended
  EXPECT_EQ(h.subject.view(), "ECHO_TAG echolist entry");
}

TEST(MessageHeader, BytesBehindATerminatorTravelUnchanged) {
  Bytes image = sample_image();
  // The name takes 14 bytes from 36, so its terminator is at 50 and the junk at 56 is out of
  // view's reach but must survive rewriting.
  put_text(image, 36 + 20, "junk");  // an older writer left bytes behind the to-name
  MessageHeader h;
  ASSERT_TRUE(read_message_header(image, h));
  EXPECT_EQ(h.to_name.view(), "Area Moderator");
  EXPECT_EQ(write_message_header(h), image);
}

TEST(MessageHeader, RefusesImagesOfAnotherSizeAndLeavesTheBufferAlone) {
  for (std::size_t size : {std::size_t{0}, kMessageHeaderSize - 1, kMessageHeaderSize + 1}) {
    Bytes image = sample_image();
    image.resize(size, 0x41);
    MessageHeader h;
    h.subject.assign("kept");
    EXPECT_FALSE(read_message_header(image, h)) << size;
    EXPECT_EQ(h.subject.view(), "kept") << size;
  }
}

TEST(MessageHeader, AFieldWithoutTerminatorReadsToItsWidth) {
  Bytes image(kMessageHeaderSize, 'A');
  MessageHeader h;
  ASSERT_TRUE(read_message_header(image, h));
  // Without a zero byte, view has to stop at the field's width instead of running into the next
  // field.
  EXPECT_EQ(h.from_name.view().size(), 36u);
  EXPECT_EQ(h.subject.view().size(), 72u);
  EXPECT_EQ(h.attribute, 0x4141);
}

}  // namespace
}  // namespace vellomar
