#pragma once
// The version 2 layouts: what the version 2 to 3 converter reads and the version 1 to 2
// converter writes. Little-endian, no padding, text NUL-terminated inside its width.
//
// v2Node (68 bytes)        v2echo (2001 bytes)           v2group (1779 bytes)
//   0 36 name                 0    1 version (2)           0    1 version (2)
//  36 24 domain               1   36 areatag               1   18 network
//  60  2 zone  uint16        37   72 ShortDesc            19    2 zone  int16
//  62  2 net   uint16       109   72 Restr                21   72 ShortDesc
//  64  2 node  uint16       181   68 Msgr                 93 1024 LongDesc
//  66  2 point uint16       249  340 Mod[5]             1117   13 Infofile
//                           589    1 RestFlag           1130   13 Adfile
//                           590    1 ActiveStatus       1143  136 Contact[2]
//                           591    1 OtherFlag          1279   68 ListKeeper
//                           592    4 creation           1347   68 Empty
//                           596    4 update             1415   36 password
//                           600    4 nodes   int32      1451    1 ActiveStatus
//                           604    4 traffic int32      1452    4 creation
//                           608    1 TrafficPeriod      1456    4 update
//                           609   36 OrigNetw           1460   36 OrigNetw
//                           645    6 group              1496    6 abbr
//                           651   72 distribution       1502   72 distribution
//                           723   72 gates              1574    4 nodes  int32
//                           795   14 RuleFile           1578   36 ann_areatag
//                           809    9 key                1614   80 listfile
//                           818   36 password           1694   80 uplinkfile
//                           854    4 deletion           1774    5 wings
//                           858   32 space
//                           890 1111 LongDesc
//
// v2Config (3633 bytes): version, ListKeeper (v2Node) at 1, the switches and periods at
// 69-82, the paths and commands from 83, OtherListKeeper at 1236, SubmitFrom at 1304,
// AnnounceFrom at 1372, process_name, modupd_str, query_str, cook_str, deletefile at 1547,
// wings (3) at 1627, defaults (a v2echo) at 1630, coloring (2) at 3631.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_io.h"
#include "core/echo_record.h"
#include "core/fixed_text.h"

namespace vellomar {

inline constexpr std::size_t kV2NodeSize = 68;
inline constexpr std::size_t kV2EchoSize = 2001;
inline constexpr std::size_t kV2GroupSize = 1779;
inline constexpr std::size_t kV2ConfigSize = 3633;
// The version 1 to 2 converter wrote only this much of a configuration. Its arrangement
// behind SubmitFrom was an older one, but it wrote zeros only there, so its file is
// byte for byte the first 3528 bytes of this layout.
inline constexpr std::size_t kV2ShortConfigSize = 3528;
inline constexpr int kV2Version = 2;

struct v2Node {
  FixedText<36> name;
  FixedText<24> domain;
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const v2Node&) const = default;
};

struct v2echo {
  std::int8_t version = 0;
  FixedText<36> areatag;
  FixedText<72> ShortDesc;
  FixedText<72> Restr;
  v2Node Msgr;
  std::array<v2Node, 5> Mod{};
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
  std::array<std::uint8_t, 32> space{};
  FixedText<1111> LongDesc;
  bool operator==(const v2echo&) const = default;
};

struct v2group {
  std::uint8_t version = 0;
  FixedText<18> network;
  std::int16_t zone = 0;
  FixedText<72> ShortDesc;
  FixedText<1024> LongDesc;
  FixedText<13> Infofile, Adfile;
  std::array<v2Node, 2> Contact{};
  v2Node ListKeeper, Empty;
  FixedText<36> password;
  std::int8_t ActiveStatus = 0;
  date creation, update;
  FixedText<36> OrigNetw;
  FixedText<6> abbr;
  FixedText<72> distribution;
  std::int32_t nodes = 0;
  FixedText<36> ann_areatag;
  FixedText<80> listfile, uplinkfile;
  std::array<std::uint8_t, 5> wings{};
  bool operator==(const v2group&) const = default;
};

struct v2Config {
  std::uint8_t version = 0;
  v2Node ListKeeper;
  std::uint8_t defbit = 0, optionbit = 0, errorbit = 0, replybit = 0, purgebit = 0;
  std::uint16_t WarnPeriod = 0, PurgePeriod = 0, UpdatePeriod = 0;
  std::uint8_t ruletype = 0, otherbit = 0, mailertype = 0;
  FixedText<66> mailpath, rcvdpath, secure;
  FixedText<80> database, logfile, uplinkfile, upl_hatchcmd, helpfile, editcmd, listfile,
      list_archivecmd, list_hatchcmd;
  FixedText<36> ann_areatag;
  std::uint16_t ann_HMB = 0;
  FixedText<65> originline;
  FixedText<66> filespath, rulepath;
  v2Node OtherListKeeper, SubmitFrom;
  FixedText<35> AnnounceFrom, process_name, modupd_str, query_str, cook_str;
  FixedText<80> deletefile;
  std::array<std::uint8_t, 3> wings{};
  v2echo defaults;
  std::array<std::uint8_t, 2> coloring{};
  bool operator==(const v2Config&) const = default;
};

template <typename Io, typename Node>
constexpr void v2_node_fields(Io& io, Node& n) {
  io.text(n.name);
  io.text(n.domain);
  io.u16(n.zone);
  io.u16(n.net);
  io.u16(n.node);
  io.u16(n.point);
}

template <typename Io, typename Echo>
constexpr void v2_echo_fields(Io& io, Echo& e) {
  io.i8(e.version);
  io.text(e.areatag);
  io.text(e.ShortDesc);
  io.text(e.Restr);
  v2_node_fields(io, e.Msgr);
  for (auto& m : e.Mod) v2_node_fields(io, m);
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
  io.bytes(e.space);
  io.text(e.LongDesc);
}

template <typename Io, typename Group>
constexpr void v2_group_fields(Io& io, Group& g) {
  io.u8(g.version);
  io.text(g.network);
  io.i16(g.zone);
  io.text(g.ShortDesc);
  io.text(g.LongDesc);
  io.text(g.Infofile);
  io.text(g.Adfile);
  for (auto& c : g.Contact) v2_node_fields(io, c);
  v2_node_fields(io, g.ListKeeper);
  v2_node_fields(io, g.Empty);
  io.text(g.password);
  io.i8(g.ActiveStatus);
  date_fields(io, g.creation);
  date_fields(io, g.update);
  io.text(g.OrigNetw);
  io.text(g.abbr);
  io.text(g.distribution);
  io.i32(g.nodes);
  io.text(g.ann_areatag);
  io.text(g.listfile);
  io.text(g.uplinkfile);
  io.bytes(g.wings);
}

template <typename Io, typename Cfg>
constexpr void v2_config_fields(Io& io, Cfg& c) {
  io.u8(c.version);
  v2_node_fields(io, c.ListKeeper);
  io.u8(c.defbit);
  io.u8(c.optionbit);
  io.u8(c.errorbit);
  io.u8(c.replybit);
  io.u8(c.purgebit);
  io.u16(c.WarnPeriod);
  io.u16(c.PurgePeriod);
  io.u16(c.UpdatePeriod);
  io.u8(c.ruletype);
  io.u8(c.otherbit);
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
  v2_node_fields(io, c.OtherListKeeper);
  v2_node_fields(io, c.SubmitFrom);
  io.text(c.AnnounceFrom);
  io.text(c.process_name);
  io.text(c.modupd_str);
  io.text(c.query_str);
  io.text(c.cook_str);
  io.text(c.deletefile);
  io.bytes(c.wings);
  v2_echo_fields(io, c.defaults);
  io.bytes(c.coloring);
}

// Readers take exactly the record's size and fail otherwise.
bool read_v2_node(std::span<const std::uint8_t> image, v2Node& n);
bool read_v2_echo(std::span<const std::uint8_t> image, v2echo& e);
bool read_v2_group(std::span<const std::uint8_t> image, v2group& g);
bool read_v2_config(std::span<const std::uint8_t> image, v2Config& c);
std::vector<std::uint8_t> write_v2_node(const v2Node& n);
std::vector<std::uint8_t> write_v2_echo(const v2echo& e);
std::vector<std::uint8_t> write_v2_group(const v2group& g);
std::vector<std::uint8_t> write_v2_config(const v2Config& c);

}  // namespace vellomar
