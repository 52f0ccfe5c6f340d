/*
 * Describes the version 1 records as plain structs, each paired with a field list that visits its
 * members in stored order. The lists are templates over Io, so the same calls let a ByteReader
 * fill a record and a ByteWriter store it or merely count its bytes. The order of calls in a list,
 * not the order of struct members, fixes the file layout, and the member types fix the widths. A
 * change to a field therefore has to reach the struct, its list and the size constant together.
 */
#pragma once
// The version 1 layouts the version 1 to 2 converter reads. Little-endian, no padding, text
// NUL-terminated inside its width. Version 1 echo and group records carry no version byte.
//
// NetAddress (58 bytes): domain (50), zone, net, node, point (uint16 each) at 0, 50, 52, 54, 56.
//
// echo (2000 bytes)                                  group (512 bytes)
//    0   36 areatag        1518 36 password            0  6 abbr
//   36   56 ShortDesc      1554  1 ActiveStatus        6 36 ann_areatag
//   92 1024 LongDesc       1555  4 creation           42 80 listfile
// 1116   26 Restr          1559  4 update            122 80 uplinkfile
// 1142   36 Msgr           1563  4 traffic int32     202 35 GroupListKeeper
// 1178   58 MsgrAddr       1567  1 TrafficPeriod     237 58 GroupKeeperAddr
// 1236   36 Mod            1568 36 OrigNetw          295 36 Contact
// 1272   58 ModAddr        1604  6 group             331 58 ContactAddr
// 1330   36 CoMod          1610 56 distribution      389 21 network
// 1366   58 CoModAddr      1666 36 gates             410  2 zone int16
// 1424   36 Mod3           1702  4 nodes int32       412 73 ShortDesc
// 1460   58 Mod3Addr       1706 14 RuleFile          485 13 Infofile
//                          1720  9 key               498 13 Adfile
//                          1729 60 pwhistory         511  1 ActiveStatus
//                          1789 59 hole
//                          1848 35 ForwardListKeeper
//                          1883 58 ForwardAddr
//                          1941  1 RestFlag
//                          1942 58 wings
//
// Config (3603 bytes): version at 0, ListKeeper (35) and KeeperAddr at 1 and 36, the
// switches at 94-98, the periods at 99-104, bools (2) at 105, mailertype at 107, the paths
// and commands from 108, OtherListKeeper/OtherKeeperAddr at 1261/1296,
// SubmitFrom/SubmitFromAddr at 1354/1389, the four strings from 1447, wings (13) at 1587,
// defaults (a v2echo) at 1600, coloring (2) at 3601.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "converters/v2_records.h"
#include "core/byte_io.h"
#include "core/echo_record.h"
#include "core/fixed_text.h"

namespace vellomar::v1 {

// Stored sizes, not sizeof: a compiler may pad the structs, while the files do not. In an echo,
// for instance, the 4-byte traffic sits at the odd offset 1563, so an image cannot simply be
// copied over the struct.
inline constexpr std::size_t kNetAddressSize = 58;
inline constexpr std::size_t kEchoSize = 2000;
inline constexpr std::size_t kGroupSize = 512;
inline constexpr std::size_t kConfigSize = 3603;

struct NetAddress {
  FixedText<50> domain;
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const NetAddress&) const = default;
};

// Comparison covers pwhistory, hole and wings as well, so two echoes that differ only in those raw
// bytes are unequal.
struct echo {
  FixedText<36> areatag;
  FixedText<56> ShortDesc;
  FixedText<1024> LongDesc;
  FixedText<26> Restr;
  FixedText<36> Msgr;
  NetAddress MsgrAddr;
  FixedText<36> Mod;
  NetAddress ModAddr;
  FixedText<36> CoMod;
  NetAddress CoModAddr;
  FixedText<36> Mod3;
  NetAddress Mod3Addr;
  FixedText<36> password;
  std::int8_t ActiveStatus = 0;
  date creation;
  date update;
  std::int32_t traffic = 0;
  std::int8_t TrafficPeriod = 0;
  FixedText<36> OrigNetw;
  FixedText<6> group;
  FixedText<56> distribution;
  FixedText<36> gates;
  std::int32_t nodes = 0;
  FixedText<14> RuleFile;
  FixedText<9> key;
  std::array<std::uint8_t, 60> pwhistory{};
  std::array<std::uint8_t, 59> hole{};
  FixedText<35> ForwardListKeeper;
  NetAddress ForwardAddr;
  std::uint8_t RestFlag = 0;
  std::array<std::uint8_t, 58> wings{};
  bool operator==(const echo&) const = default;
};

struct group {
  FixedText<6> abbr;
  FixedText<36> ann_areatag;
  FixedText<80> listfile, uplinkfile;
  // One byte narrower than Contact below, so the two reach different addrcpy overloads when the
  // group is converted.
  FixedText<35> GroupListKeeper;
  NetAddress GroupKeeperAddr;
  FixedText<36> Contact;
  NetAddress ContactAddr;
  FixedText<21> network;
  // Signed, unlike the zone of a NetAddress: the stored bytes FF FF read as -1 here but as 65535
  // there.
  std::int16_t zone = 0;
  FixedText<73> ShortDesc;
  FixedText<13> Infofile, Adfile;
  std::int8_t ActiveStatus = 0;
  bool operator==(const group&) const = default;
};

// Serves both the main and the moderator program's configuration. The name and address pairs stay
// separate members here; version 2 merges each pair into a v2Node.
struct Config {
  std::uint8_t version = 0;
  FixedText<35> ListKeeper;
  NetAddress KeeperAddr;
  std::uint8_t defbit = 0, optionbit = 0, errorbit = 0, replybit = 0, purgebit = 0;
  std::uint16_t WarnPeriod = 0, PurgePeriod = 0, UpdatePeriod = 0;
  std::array<std::uint8_t, 2> bools{};
  std::uint8_t mailertype = 0;
  FixedText<66> mailpath, rcvdpath, secure;
  FixedText<80> database, logfile, uplinkfile, upl_hatchcmd, helpfile, editcmd, listfile,
      list_archivecmd, list_hatchcmd;
  FixedText<36> ann_areatag;
  std::uint16_t ann_HMB = 0;
  FixedText<65> originline;
  FixedText<66> filespath, rulepath;
  FixedText<35> OtherListKeeper;
  NetAddress OtherKeeperAddr;
  FixedText<35> SubmitFrom;
  NetAddress SubmitFromAddr;
  FixedText<35> process_name, modupd_str, query_str, cook_str;
  std::array<std::uint8_t, 13> wings{};
  // A version 2 record inside a version 1 file: it takes 2001 bytes, against the 2000 of this
  // namespace's own echo. A change to the v2echo layout therefore changes this Config too.
  v2echo defaults;
  std::array<std::uint8_t, 2> coloring{};
  bool operator==(const Config&) const = default;
};

// Address is deduced, so it is const when writing and mutable when reading; one list serves both.
// It is constexpr so that the size checks can run it at compile time. Bytes 05 01 at offsets 50
// and 51 give zone 5 + 1 * 256 = 261.
template <typename Io, typename Address>
constexpr void net_address_fields(Io& io, Address& a) {
  io.text(a.domain);
  io.u16(a.zone);
  io.u16(a.net);
  io.u16(a.node);
  io.u16(a.point);
}

// Text goes through at its full width, so whatever lies behind the NUL survives a read and a
// write. Each name is followed at once by its address: Msgr starts at 1142, its address at 1142 +
// 36 = 1178, and Mod at 1178 + 58 = 1236.
template <typename Io, typename Echo>
constexpr void v1_echo_fields(Io& io, Echo& e) {
  io.text(e.areatag);
  io.text(e.ShortDesc);
  io.text(e.LongDesc);
  io.text(e.Restr);
  io.text(e.Msgr);
  net_address_fields(io, e.MsgrAddr);
  io.text(e.Mod);
  net_address_fields(io, e.ModAddr);
  io.text(e.CoMod);
  net_address_fields(io, e.CoModAddr);
  io.text(e.Mod3);
  net_address_fields(io, e.Mod3Addr);
  io.text(e.password);
  io.i8(e.ActiveStatus);
  date_fields(io, e.creation);
  date_fields(io, e.update);
  io.i32(e.traffic);
  io.i8(e.TrafficPeriod);
  io.text(e.OrigNetw);
  io.text(e.group);
  io.text(e.distribution);
  io.text(e.gates);
  io.i32(e.nodes);
  io.text(e.RuleFile);
  io.text(e.key);
  io.bytes(e.pwhistory);
  io.bytes(e.hole);
  io.text(e.ForwardListKeeper);
  net_address_fields(io, e.ForwardAddr);
  io.u8(e.RestFlag);
  io.bytes(e.wings);
}

// There is no leading version field to skip: abbr is read from byte 0, and the four texts before
// GroupListKeeper add up to its offset, 6 + 36 + 80 + 80 = 202.
template <typename Io, typename Group>
constexpr void v1_group_fields(Io& io, Group& g) {
  io.text(g.abbr);
  io.text(g.ann_areatag);
  io.text(g.listfile);
  io.text(g.uplinkfile);
  io.text(g.GroupListKeeper);
  net_address_fields(io, g.GroupKeeperAddr);
  io.text(g.Contact);
  net_address_fields(io, g.ContactAddr);
  io.text(g.network);
  io.i16(g.zone);
  io.text(g.ShortDesc);
  io.text(g.Infofile);
  io.text(g.Adfile);
  io.i8(g.ActiveStatus);
}

// The running sum shows where a field lies: 1 for the version, 35 and 58 for the keeper, 5 for the
// switches, 6 for the periods, 2 for bools and 1 for mailertype put mailpath at 108. Three paths
// of 66 bytes follow, so database starts at 306.
template <typename Io, typename Cfg>
constexpr void v1_config_fields(Io& io, Cfg& c) {
  io.u8(c.version);
  io.text(c.ListKeeper);
  net_address_fields(io, c.KeeperAddr);
  io.u8(c.defbit);
  io.u8(c.optionbit);
  io.u8(c.errorbit);
  io.u8(c.replybit);
  io.u8(c.purgebit);
  io.u16(c.WarnPeriod);
  io.u16(c.PurgePeriod);
  io.u16(c.UpdatePeriod);
  io.bytes(c.bools);
  io.u8(c.mailertype);
  io.text(c.mailpath);
  io.text(c.rcvdpath);
  io.text(c.secure);
  io.text(c.database);
  io.text(c.logfile);
  io.text(c.uplinkfile);
  io.text(c.upl_hatchcmd);
  io.text(c.helpfile);
  io.text(c.editcmd);
  io.text(c.listfile);
  io.text(c.list_archivecmd);
  io.text(c.list_hatchcmd);
  io.text(c.ann_areatag);
  io.u16(c.ann_HMB);
  io.text(c.originline);
  io.text(c.filespath);
  io.text(c.rulepath);
  io.text(c.OtherListKeeper);
  net_address_fields(io, c.OtherKeeperAddr);
  io.text(c.SubmitFrom);
  net_address_fields(io, c.SubmitFromAddr);
  io.text(c.process_name);
  io.text(c.modupd_str);
  io.text(c.query_str);
  io.text(c.cook_str);
  io.bytes(c.wings);
  v2_echo_fields(io, c.defaults);
  io.bytes(c.coloring);
}

// Readers take exactly the record's size and fail otherwise.
bool read_net_address(std::span<const std::uint8_t> image, NetAddress& a);
// On a wrong size the record passed in keeps its old contents, so the result decides whether it
// may be used.
bool read_echo(std::span<const std::uint8_t> image, echo& e);
bool read_group(std::span<const std::uint8_t> image, group& g);
bool read_config(std::span<const std::uint8_t> image, Config& c);
std::vector<std::uint8_t> write_net_address(const NetAddress& a);
std::vector<std::uint8_t> write_echo(const echo& e);
std::vector<std::uint8_t> write_group(const group& g);
std::vector<std::uint8_t> write_config(const Config& c);

}  // namespace vellomar::v1
