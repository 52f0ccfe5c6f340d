/*
 * Appends echomail messages to one packet file that names ListKeeper as both sender and receiver.
 * start_pkt_msg has open_packet create the file or seek to the old terminator, writes what
 * message_start builds, and hands the open stream to the caller for the body. end_pkt_msg must
 * follow, since it writes the closing lines and the NULs that the next append relies on. When the
 * start fails, give_up decides from the restore value set by open_packet what to do with the file.
 */
#include "output/packet_writer.h"

#include "core/byte_io.h"
#include "core/echo_record.h"
#include "output/netmail_writer.h"
#include "platform/format.h"

namespace vellomar {
namespace {

constexpr char kSoh = '\x01';

// The order of these calls is the byte order on disk, and writing and reading both go through this
// one list, so a change here changes both directions at once.
constexpr auto kPacketHeaderFields = [](auto& io, auto& h) {
  io.u16(h.orig_node);
  io.u16(h.dest_node);
  io.u16(h.year);
  io.u16(h.month);
  io.u16(h.day);
  io.u16(h.hour);
  io.u16(h.minute);
  io.u16(h.second);
  io.u16(h.baud);
  io.u16(h.packet_type);
  io.u16(h.orig_net);
  io.u16(h.dest_net);
  io.u8(h.product_code);
  io.u8(h.revision);
  io.bytes(h.password);
  io.u16(h.qm_orig_zone);
  io.u16(h.qm_dest_zone);
  io.bytes(h.aux);
  io.u16(h.orig_zone);
  io.u16(h.dest_zone);
  io.u16(h.orig_point);
  io.u16(h.dest_point);
  io.bytes(h.product_data);
};

constexpr auto kPackedMessageHeaderFields = [](auto& io, auto& h) {
  io.u16(h.message_type);
  io.u16(h.orig_node);
  io.u16(h.dest_node);
  io.u16(h.orig_net);
  io.u16(h.dest_net);
  io.u16(h.attribute);
  io.u16(h.cost);
};

// Eighteen 16-bit words, two single bytes and arrays of 8, 8 and 4 bytes make 36 + 2 + 20 = 58. A
// forgotten field stops the build, but two swapped fields of the same width still pass.
static_assert(encoded_size<PacketHeader>(kPacketHeaderFields) == kPacketHeaderSize,
              "packet header field list and stored size disagree");
static_assert(encoded_size<PackedMessageHeader>(kPackedMessageHeaderFields) == kPackedMessageHeaderSize,
              "packed message header field list and stored size disagree");

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Year and month are stored with an offset: March 2003 becomes year 103, month 2. Fields not set
// here, such as the packet type and the password, keep the defaults of PacketHeader.
PacketHeader packet_header_for(const NODE& keeper, const CivilTime& utc) {
  PacketHeader h;
  h.orig_node = h.dest_node = keeper.node;
  h.year = static_cast<std::uint16_t>(utc.year - 1900);
  h.month = static_cast<std::uint16_t>(utc.month - 1);
  h.day = static_cast<std::uint16_t>(utc.day);
  h.hour = static_cast<std::uint16_t>(utc.hour);
  h.minute = static_cast<std::uint16_t>(utc.minute);
  h.second = static_cast<std::uint16_t>(utc.second);
  h.orig_net = h.dest_net = keeper.net;
  h.orig_zone = h.dest_zone = keeper.zone;
  h.orig_point = h.dest_point = keeper.point;
  return h;
}

// The packed message up to the body: headers, names, the AREA line, MSGID and PID.
std::string message_start(Clock& clock, const NODE& keeper, std::string_view to_name, std::string_view from_name,
                          std::string_view subject, std::string_view area) {
  PackedMessageHeader m;
  m.orig_node = m.dest_node = keeper.node;
  m.orig_net = m.dest_net = keeper.net;
  const std::vector<std::uint8_t> head = write_packed_message_header(m);
  std::string bytes(head.begin(), head.end());
  // The date is kept in a named string because the loop below holds only a view of it. It is local
  // time, while the packet header carries UTC.
  const std::string date = msg_date_text(clock.local_now());
  for (std::string_view text : {std::string_view(date), to_name, from_name, subject}) {
    bytes.append(text);
    // Each text ends at its NUL, so a reader finds the next one only if all four are present and
    // in this order, even when one is empty.
    bytes.push_back('\0');
  }
  // The AREA line comes first in the message text, right after the subject's NUL and ahead of the
  // control lines.
  bytes.append("AREA:").append(area).append("\r\n");
  clock.sleep_one_second();  // consecutive messages never share a serial
  // The clock is read again after the wait, so the serial is later than the date text above.
  // Wednesday 5 March, 14:05:07 gives "07051432", if weekdays count from Sunday as 0.
  bytes += format_text("%cMSGID: ", kSoh) + msgid_address(keeper) + " " + msgid_serial(clock.local_now()) + "\r\n";
  bytes += format_text("%cPID: %s %s\r", kSoh, kProgramName, kProgramVersion);
  return bytes;
}

// A new packet gets its header; an existing one is positioned on its terminator. `restore`
// is where a terminator goes back when the message cannot be written (kCreated: remove the file).
constexpr std::int64_t kCreated = -1, kUntouched = -2;

// `restore` is set ahead of each step that can fail, so that it describes the file whichever step
// stops the chain. With kCreated, even a failed header write leads to removal of the file.
Status open_packet(FileSystem& fs, const std::string& path, const Clock& clock, const NODE& keeper,
                   std::unique_ptr<File>& file, std::int64_t& restore) {
  if (!fs.exists(path)) {
    restore = kCreated;
    Status s = fs.open(path, OpenMode::kCreate, file);
    if (s.ok()) s = file->write(write_packet_header(packet_header_for(keeper, clock.utc_now())));
    return s;
  }
  std::int64_t size = 0;
  // Stays kUntouched until the seek succeeds, because up to then nothing has been written to the
  // old packet and give_up must leave it alone.
  restore = kUntouched;
  Status s = fs.open(path, OpenMode::kReadWrite, file);
  if (s.ok()) s = file->size(size);
  if (s.ok() && size < 2) s = Status::corrupt(path + ": too short for a packet");
  // The new message starts on top of the two terminator bytes: in a 300-byte packet it begins at
  // offset 298. Starting at the end instead would leave a terminator in front of it, where a
  // reader stops.
  if (s.ok()) s = file->seek(size - 2);
  if (s.ok()) restore = size - 2;
  return s;
}

void give_up(FileSystem& fs, const std::string& path, std::unique_ptr<File>& file, std::int64_t restore) {
  if (restore == kUntouched) return;
  if (restore == kCreated) {
    // The handle is closed before the removal, since some systems refuse to delete an open file.
    file.reset();
    (void)fs.remove(path);  // never leave a packet without its header for the tosser
  } else if (file && file->seek(restore).ok()) {
    (void)file->write(as_bytes(std::string_view("\0\0", 2)));  // the old packet stays whole
    (void)file->flush();
  }
}

}  // namespace

std::vector<std::uint8_t> write_packet_header(const PacketHeader& h) { return write_fixed_record(h, kPacketHeaderFields); }
bool read_packet_header(std::span<const std::uint8_t> image, PacketHeader& h) {
  return read_fixed_record(image, h, kPacketHeaderSize, kPacketHeaderFields);
}
std::vector<std::uint8_t> write_packed_message_header(const PackedMessageHeader& h) {
  return write_fixed_record(h, kPackedMessageHeaderFields);
}
bool read_packed_message_header(std::span<const std::uint8_t> image, PackedMessageHeader& h) {
  return read_fixed_record(image, h, kPackedMessageHeaderSize, kPackedMessageHeaderFields);
}

std::string packet_path(const CFG& cfg) {
  return cfg.secure.str() + format_text("%04x%04x.PKT", cfg.ListKeeper.net, cfg.ListKeeper.node);
}

std::unique_ptr<TextFileStream> start_pkt_msg(FileSystem& fs, Clock& clock, const CFG& cfg, MessageHeader& header,
                                              std::string_view to_name, std::string_view from_name,
                                              std::string_view subject, std::string_view area, Status* why) {
  const NODE& keeper = cfg.ListKeeper;
  // The caller's header buffer is changed before the packet is opened, so it holds ListKeeper's
  // address even when the result is null.
  header.orig_zone = header.dest_zone = keeper.zone;
  header.orig_net = header.dest_net = keeper.net;
  header.orig_node = header.dest_node = keeper.node;
  header.orig_point = header.dest_point = keeper.point;

  const std::string path = packet_path(cfg);
  std::unique_ptr<File> file;
  std::int64_t restore = kUntouched;
  Status s = open_packet(fs, path, clock, keeper, file, restore);
  if (s.ok()) s = file->write(as_bytes(message_start(clock, keeper, to_name, from_name, subject, area)));
  // Flushed now so that a write error shows up while the restore offset is still at hand.
  if (s.ok()) s = file->flush();
  if (!s.ok()) {
    give_up(fs, path, file, restore);
    if (why != nullptr) *why = s;
    return nullptr;
  }
  // The body goes on through the same handle, which stands at the end of what was written:
  // closing and opening the packet again could fail and leave it without a terminator.
  return std::make_unique<TextFileStream>(std::move(file));
}

// Takes ownership of the stream, so the packet is closed when the call is over, whatever the
// result.
Status end_pkt_msg(std::unique_ptr<TextFileStream> packet, const CFG& cfg) {
  const NODE& k = cfg.ListKeeper;
  packet->write(format_text("\r--- %s %s\r * Origin: ", kProgramName, kProgramVersion));
  packet->write(cfg.originline.view());
  packet->write(format_text(" (%d:%d/%d.%d)", k.zone, k.net, k.node, k.point));
  packet->write(format_text("\rSEEN-BY: %d/%d", k.net, k.node));
  packet->write(format_text("\r%cPATH: %d/%d", kSoh, k.net, k.node));
  // The first NUL ends the message text and the other two are the packet terminator. The next
  // open_packet steps back over just those two, which keeps this message's own NUL. The length is
  // given because a view made from the bare literal would be empty.
  packet->write(std::string_view("\0\0\0", 3));
  return packet->flush();
}

}  // namespace vellomar
