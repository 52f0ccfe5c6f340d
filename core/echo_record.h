#pragma once
// The echo record and its parts, as stored: little-endian, no padding.
//
// date (4 bytes)            NODE (148 bytes)           ECHO (2481 bytes)
//   0  2 da_year  int16       0  36 name                 0    1 version (3)
//   2  1 da_day   int8       36  80 email                1   36 areatag
//   3  1 da_mon   int8      116   2 zone   uint16       37   72 ShortDesc
//                           118   2 net    uint16      109   72 Restr
//                           120   2 node   uint16      181  148 Msgr
//                           122   2 point  uint16      329  740 Mod[5]
//                           124  24 domain            1069    1 RestFlag
//                                                     1070    1 ActiveStatus
//  space (32 bytes, at 1338):                         1071    1 OtherFlag
//    0 26 Language                                    1072    4 creation
//   26  2 WarnCount uint16                            1076    4 update
//   28  4 reserved                                    1080    4 nodes   int32
//                                                     1084    4 traffic int32
//                                                     1088    1 TrafficPeriod
//                                                     1089   36 OrigNetw
//                                                     1125    6 group
//                                                     1131   72 distribution
//                                                     1203   72 gates
//                                                     1275   14 RuleFile
//                                                     1289    9 key
//                                                     1298   36 password
//                                                     1334    4 deletion
//                                                     1338   32 space
//                                                     1370 1111 LongDesc
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_io.h"
#include "core/fixed_text.h"

namespace vellomar {

inline constexpr std::size_t kDateSize = 4;
inline constexpr std::size_t kNodeSize = 148;
inline constexpr std::size_t kEchoSize = 2481;
// Where the fields that the passes look at lie in a stored record, so that they can be read
// without decoding the whole record (the table above).
inline constexpr std::size_t kStoredAreatagOffset = 1;
inline constexpr std::size_t kStoredActiveStatusOffset = 1070;
inline constexpr std::size_t kStoredUpdateOffset = 1076;  // the date of the last update
inline constexpr int kRecordVersion = 3;  // the major number of the program version
inline constexpr const char* kProgramName = "Vellomar";
inline constexpr const char* kProgramVersion = "3.48";

struct date {
  std::int16_t da_year = 0;
  std::int8_t da_day = 0;
  std::int8_t da_mon = 0;
  bool is_set() const { return da_year != 0 || da_day != 0 || da_mon != 0; }
  bool operator==(const date&) const = default;
};

struct NODE {
  FixedText<36> name;
  FixedText<80> email;
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  FixedText<24> domain;
  bool operator==(const NODE&) const = default;
};

struct EchoSpace {
  FixedText<26> Language;
  std::uint16_t WarnCount = 0;
  std::array<std::uint8_t, 4> reserved{};
  bool operator==(const EchoSpace&) const = default;
};

// RestFlag bits.
inline constexpr std::uint8_t kRestMembers = 0x01, kRestSysops = 0x02, kRestModApproval = 0x04,
                              kRestReadOnly = 0x08, kRestRealNames = 0x10,
                              kRestClearAll = 0x40;  // only in a work echo from "/NONE"

// ActiveStatus values.
inline constexpr std::int8_t kStatusActive = 0, kStatusUnlisted = 1, kStatusDeleted = 2;

struct ECHO {
  std::int8_t version = 0;
  FixedText<36> areatag;
  FixedText<72> ShortDesc;
  FixedText<72> Restr;
  NODE Msgr;
  std::array<NODE, 5> Mod{};
  std::uint8_t RestFlag = 0;
  std::int8_t ActiveStatus = 0;
  std::int8_t OtherFlag = 0;
  date creation;
  date update;
  std::int32_t nodes = 0;
  std::int32_t traffic = 0;
  std::int8_t TrafficPeriod = 0;
  FixedText<36> OrigNetw;
  FixedText<6> group;
  FixedText<72> distribution;
  FixedText<72> gates;
  FixedText<14> RuleFile;
  FixedText<9> key;
  FixedText<36> password;
  date deletion;
  EchoSpace space;
  FixedText<1111> LongDesc;

  void clear() { *this = ECHO{}; }  // every byte zero
  bool operator==(const ECHO&) const = default;
};

// The stored layouts in file order, written once for both directions.
template <typename Io, typename Date>
constexpr void date_fields(Io& io, Date& d) {
  io.i16(d.da_year);
  io.i8(d.da_day);
  io.i8(d.da_mon);
}

template <typename Io, typename Node>
constexpr void node_fields(Io& io, Node& n) {
  io.text(n.name);
  io.text(n.email);
  io.u16(n.zone);
  io.u16(n.net);
  io.u16(n.node);
  io.u16(n.point);
  io.text(n.domain);
}

template <typename Io, typename Echo>
constexpr void echo_fields(Io& io, Echo& e) {
  io.i8(e.version);
  io.text(e.areatag);
  io.text(e.ShortDesc);
  io.text(e.Restr);
  node_fields(io, e.Msgr);
  for (auto& m : e.Mod) node_fields(io, m);
  io.u8(e.RestFlag);
  io.i8(e.ActiveStatus);
  io.i8(e.OtherFlag);
  date_fields(io, e.creation);
  date_fields(io, e.update);
  io.i32(e.nodes);
  io.i32(e.traffic);
  io.i8(e.TrafficPeriod);
  io.text(e.OrigNetw);
  io.text(e.group);
  io.text(e.distribution);
  io.text(e.gates);
  io.text(e.RuleFile);
  io.text(e.key);
  io.text(e.password);
  date_fields(io, e.deletion);
  io.text(e.space.Language);
  io.u16(e.space.WarnCount);
  io.bytes(e.space.reserved);
  io.text(e.LongDesc);
}

// Readers fail (false, record unchanged in meaning but possibly partly filled) unless the
// image has exactly the record's size.
bool read_date(std::span<const std::uint8_t> image, date& d);
bool read_node(std::span<const std::uint8_t> image, NODE& n);
bool read_echo_record(std::span<const std::uint8_t> image, ECHO& e);
std::vector<std::uint8_t> write_date(const date& d);
std::vector<std::uint8_t> write_node(const NODE& n);
std::vector<std::uint8_t> write_echo_record(const ECHO& e);

// Fills zone, net, node, point and domain of `n` from "zone:net/node.point@domain";
// `default_zone` is the zone of the configured list keeper. Result 0.
int parse_address(std::string_view text, NODE& n, std::uint16_t default_zone);
// The inverse of parse_address: "2:250/100.5@fidonet", a bare domain, or "".
std::string format_address(const NODE& n);
// Two-digit years: 80-99 are 1980-1999, 0-79 are 2000-2079.
int normalize_year(int year);
// 365 x years + 30 x months + days between d and today, in 16 bits.
std::int16_t age_in_days(const date& today, const date& d);

}  // namespace vellomar
