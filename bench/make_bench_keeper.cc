// Writes a keeper folder at the scale of a large echolist, for the benchmarks: VELLOMAR.CFG,
// a database of N echoes (tags, descriptions of 0 to 1,000 characters, moderators, groups,
// statuses and dates all varied), an AREAS.BBS linking a tenth of them and a netmail folder
// of M moderator updates for echoes spread over the database.
// Usage: make_bench_keeper <folder> <echoes> <messages>
// The same arguments always give the same bytes. The last echo's tag is printed on
// standard output, so a script can look it up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "core/config_record.h"
#include "core/echo_record.h"

namespace {

using vellomar::CFG;
using vellomar::ECHO;
using vellomar::NODE;

// A small deterministic generator (splitmix64), so runs compare across machines.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call advances the state by one fixed step and mixes a copy of it, so the n-th value
  // depends only on the seed and n. One draw more or less anywhere changes everything generated
  // after it.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1. n must be positive, as zero would divide by zero.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // N comes from the array's type, so a longer list needs no other change. An entry that stands
  // twice in a list is drawn twice as often.
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

 private:
  std::uint64_t state_;
};

constexpr const char* kTopics[] = {"COOKING", "LINUX",   "AMIGA",  "CHESS",   "MODEMS", "POLITICS",
                                   "GARDEN",  "RADIO",   "TRAINS", "FISHING", "BBS",    "WEATHER",
                                   "PASCAL",  "GENEALOGY", "ASTRO", "MUSIC",  "SCIFI",  "PHOTO"};
constexpr const char* kQualifiers[] = {"", "_HELP", "_CHAT", "_DEV", "_SALE", "_NEWS", "_TALK", ".GER", ".ENG"};
constexpr const char* kWords[] = {"echo",    "for",  "the",       "discussion", "of",    "all",    "things",
                                  "related", "to",   "and",       "questions",  "about", "new",    "old",
                                  "software", "hardware", "users", "sysops",    "please", "keep", "on-topic",
                                  "no",      "commercial", "postings", "moderated", "weekly", "rules",
                                  "posted",  "regularly", "welcome", "everyone", "network", "traffic"};
constexpr const char* kFirstNames[] = {"Mara", "Ben", "Iris", "Hal", "Olga", "Piet", "Rosa", "Jan", "Lena", "Tomas"};
constexpr const char* kLastNames[] = {"Quill", "Stove", "Moss", "Hayes", "Brandt", "Visser", "Lind", "Okoro"};
// The empty name stands twice, so about two echoes in seven belong to no group.
constexpr const char* kGroups[] = {"", "", "ADMIN", "HOBBY", "TECH", "SCI", "REGN"};
constexpr const char* kNetworks[] = {"FidoNet", "TestNet", "AmigaNet", "Zone 8 backbone"};

// Number 42 with COOKING and _CHAT gives "COOKING_CHAT_42", or "42_COOKING_CHAT" in about one case
// of three.
std::string tag_for(std::uint32_t i, Random& random) {
  std::string tag = std::string(random.pick(kTopics)) + random.pick(kQualifiers);
  // The number keeps every tag unique; its place varies so tags do not all share a prefix.
  const std::string number = std::to_string(i);
  if (random.below(3) == 0) return number + "_" + tag;
  return tag + "_" + number;
}

// Adds whole words until the length is reached, then cuts, so the last word may be broken off.
// Length 0 gives an empty text and draws nothing.
std::string words(Random& random, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    if (!text.empty()) text += ' ';
    text += random.pick(kWords);
  }
  text.resize(length);
  return text;
}

NODE person(Random& random, std::uint16_t net, std::uint16_t node) {
  NODE n;
  n.name.assign(std::string(random.pick(kFirstNames)) + " " + random.pick(kLastNames));
  if (random.below(2) == 0) n.email.assign(n.name.str().substr(0, 4) + "@example.net");
  n.zone = 8;
  n.net = net;
  n.node = node;
  return n;
}

// Years run from 2015 to 2026, and about one date in twenty keeps only the last two digits, so
// 2019 is stored as 19. Days stop at 28 so that the date exists in every month.
vellomar::date random_date(Random& random) {
  vellomar::date d;
  // A few old records still hold two-digit years, as files from older versions do.
  const int year = 2015 + random.below(12);
  d.da_year = static_cast<std::int16_t>(random.below(20) == 0 ? year % 100 : year);
  d.da_mon = static_cast<std::int8_t>(1 + random.below(12));
  d.da_day = static_cast<std::int8_t>(1 + random.below(28));
  return d;
}

// Made from the echo's number without a draw, so a password can be told from the position in the
// database alone.
std::string password_for(std::uint32_t i) { return "pw" + std::to_string(i); }

// Fills one record from the shared generator. The order of the draws is part of the result: moving
// a line that draws changes this echo and those after it.
ECHO make_echo(std::uint32_t i, Random& random) {
  ECHO e;
  e.version = vellomar::kRecordVersion;
  e.areatag.assign(tag_for(i, random));
  e.ShortDesc.assign(words(random, static_cast<std::size_t>(10 + random.below(45))));
  // The bound is exclusive, so 1001 allows the full 1,000 characters as well as an empty
  // description.
  e.LongDesc.assign(words(random, static_cast<std::size_t>(random.below(1001))));
  const auto net = static_cast<std::uint16_t>(100 + random.below(900));
  // One to three moderators. Mod[0] is filled in every echo, which Msgr below and the sender of
  // submission_message rely on.
  const int moderators = 1 + random.below(3);
  for (int m = 0; m < moderators; ++m) e.Mod[m] = person(random, net, static_cast<std::uint16_t>(1 + random.below(500)));
  e.Msgr = e.Mod[0];
  const int roll = random.below(10);
  // Rolls 0 to 7 are active, 8 is unlisted and 9 is deleted: about 80, 10 and 10 percent.
  e.ActiveStatus = roll < 8 ? vellomar::kStatusActive : roll == 8 ? vellomar::kStatusUnlisted : vellomar::kStatusDeleted;
  e.creation = random_date(random);
  e.update = random_date(random);
  // Copies the update date instead of drawing one, so deleted and live echoes use up equally many
  // draws here.
  if (e.ActiveStatus == vellomar::kStatusDeleted) e.deletion = e.update;
  e.nodes = random.below(300);
  e.traffic = random.below(2000);
  e.RestFlag = static_cast<std::uint8_t>(random.below(4) == 0 ? vellomar::kRestRealNames : 0);
  e.group.assign(random.pick(kGroups));
  e.OrigNetw.assign(random.pick(kNetworks));
  e.distribution.assign("Zone 8 backbone");
  e.password.assign(password_for(i));
  e.space.Language.assign(random.below(5) == 0 ? "German" : "English");
  return e;
}

// A fixed record without random parts. Its file names must match those main writes, and the
// keeper's address must match the one spelled out in the INTL line of submission_message.
CFG make_config() {
  CFG c;
  c.version = 3;
  c.ListKeeper.name.assign("Bench Keeper");
  c.ListKeeper.zone = 8;
  c.ListKeeper.net = 999;
  c.ListKeeper.node = 999;
  c.OtherListKeeper.name.assign("ECHOLIST");
  c.OtherListKeeper.zone = 8;
  c.OtherListKeeper.net = 999;
  c.OtherListKeeper.node = 1;
  c.SubmitFrom = c.ListKeeper;
  c.AnnounceFrom.assign("Bench Keeper");
  c.defbit = vellomar::kDefNewActive | vellomar::kDefSendReply | vellomar::kDefRequirePasswords;
  c.replybit = vellomar::kReplyPrivate;
  c.WarnPeriod = 150;
  c.PurgePeriod = 365;
  c.MaxWarnings = 4;
  // The closing backslash matters: ensure_config_folders passes over a path that does not end in
  // one.
  c.mailpath.assign("MAIL\\");
  c.rcvdpath.assign("RCVD\\");
  c.rulepath.assign("RULES\\");
  c.database.assign("VELLOMAR.DAT");
  c.logfile.assign("VELLOMAR.LOG");
  c.uplinkfile.assign("NETWORK.NA");
  c.deletefile.assign("NETWORK.NO");
  c.listfile.assign("ECHOMAIL.LST");
  c.helpfile.assign("VELLOMAR.HLP");
  return c;
}

// A stored message as a tosser leaves it: the 190-byte header (names, subject, date text,
// then thirteen 16-bit little-endian words) and a body of CR-ended lines closed by a NUL.
std::vector<std::uint8_t> submission_message(const ECHO& e, const CFG& c, int number) {
  // Starting from zeros leaves the header fields not set below at 0 and ends each text with NULs.
  std::vector<std::uint8_t> out(190, 0);
  // Copies at most width - 1 characters, so a field keeps a closing NUL: 35 characters of a name
  // fit into 36 bytes.
  const auto put_text = [&](std::size_t at, std::size_t width, const std::string& text) {
    for (std::size_t k = 0; k < text.size() && k + 1 < width; ++k) out[at + k] = static_cast<std::uint8_t>(text[k]);
  };
  // Low byte first: 999 is 0x03E7 and is stored as E7 03.
  const auto put_u16 = [&](std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  put_text(0, 36, e.Mod[0].name.str());
  put_text(36, 36, "ECHOLIST");
  put_text(72, 72, "MOD UPD " + e.areatag.str());
  // The minute follows the message number and is padded to two digits: number 65 gives 14:05:08.
  // The text is 19 characters long and just fits the 20-byte field with its NUL.
  put_text(144, 20, "05 Mar 26  14:" + std::string(number % 60 < 10 ? "0" : "") + std::to_string(number % 60) + ":08");
  put_u16(166, c.ListKeeper.node);  // destination node
  put_u16(168, e.Mod[0].node);      // origin node
  put_u16(172, e.Mod[0].net);       // origin net
  put_u16(174, c.ListKeeper.net);   // destination net
  put_u16(176, c.ListKeeper.zone);  // destination zone
  put_u16(178, e.Mod[0].zone);      // origin zone
  put_u16(186, 0x0001);             // Private
  // The leading byte 1 marks a control line in FidoNet messages. The message number goes into the
  // serial so that no two messages share an identifier.
  std::string body = "\001MSGID: 8:" + std::to_string(e.Mod[0].net) + "/" + std::to_string(e.Mod[0].node) +
                     " 5e" + std::to_string(10000000 + number) + "\r";
  body += "\001INTL 8:999/999 8:" + std::to_string(e.Mod[0].net) + "/" + std::to_string(e.Mod[0].node) + "\r";
  body += "AREATAG " + e.areatag.str() + "\r";
  body += "TITLE " + e.ShortDesc.str() + " (updated)\r";
  // The password comes from the record itself, so the update carries the one the database holds
  // for this echo.
  body += "PASSWORD " + e.password.str() + "\r";
  body += "MODERATOR " + e.Mod[0].name.str() + " 8:" + std::to_string(e.Mod[0].net) + "/" +
          std::to_string(e.Mod[0].node) + "\r";
  // One more than the stored count, so the update really changes the record.
  body += "TOTALNODES " + std::to_string(e.nodes + 1) + "\r";
  body += "DESCRIPTION The echo for benchmark message " + std::to_string(number) + ".\r";
  body += "---\r";
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0);
  return out;
}

// Replaces an existing file. A file that does not open leaves the stream failed, so the write does
// nothing and the result is false.
bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Accepts a whole decimal number up to 10,000,000 and leaves value alone otherwise. No digits or
// trailing characters as in "12x" are refused, and "-1" wraps to a huge number that the limit
// catches.
bool parse_count(const char* text, std::uint32_t& value) {
  char* end = nullptr;
  const unsigned long n = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || n > 10'000'000ul) return false;
  value = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

// Makes and writes one echo at a time, so memory does not grow with the size of the records. Exit
// code 2 means wrong arguments, 1 a failed write.
int main(int argc, char** argv) {
  std::uint32_t echoes = 0, messages = 0;
  if (argc != 4 || !parse_count(argv[2], echoes) || !parse_count(argv[3], messages) || echoes == 0) {
    std::fprintf(stderr, "usage: make_bench_keeper <folder> <echoes, 1 or more> <messages>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  // Creates the keeper folder too, as the parent of the three. Folders that already exist are no
  // error.
  for (const char* sub : {"MAIL", "RCVD", "RULES"}) std::filesystem::create_directories(folder / sub, error);

  const CFG config = make_config();
  // The echo count goes into the seed but the message count does not, and building a message draws
  // nothing. Runs that differ only in messages therefore hold the same database.
  Random random(0x56454C4Cu + echoes);
  std::ofstream database(folder / "VELLOMAR.DAT", std::ios::binary | std::ios::trunc);
  std::string areas = "Bench Keeper's areas\r\n";
  std::vector<std::uint8_t> message;
  // The messages go to echoes spread evenly over the database.
  const std::uint32_t step = messages == 0 ? 0 : std::max<std::uint32_t>(1, echoes / messages);
  std::uint32_t written_messages = 0;
  std::string last_tag;
  bool ok = static_cast<bool>(database);
  for (std::uint32_t i = 0; i < echoes && ok; ++i) {
    const ECHO e = make_echo(i, random);
    const std::vector<std::uint8_t> record = vellomar::write_echo_record(e);
    database.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    // Checked after each record, so a failed write ends the loop at once.
    ok = static_cast<bool>(database);
    if (i % 10 == 0) areas += "MAIL\\A" + std::to_string(i) + " " + e.areatag.str() + " 8:" + std::to_string(e.Mod[0].net) + "/" + std::to_string(e.Mod[0].node) + "\r\n";
    // With 1,000 echoes and 300 messages the step is 3, which would hit 334 echoes; the counter
    // stops it at 300. An echo gets at most one message, so asking for more messages than echoes
    // gives one for each echo.
    if (step != 0 && i % step == 0 && written_messages < messages) {
      ++written_messages;
      message = submission_message(e, config, static_cast<int>(written_messages));
      ok = write_bytes(folder / "MAIL" / (std::to_string(written_messages) + ".msg"), message);
    }
    last_tag = e.areatag.str();
  }
  // Closing writes out what the stream still buffers, so the state is tested once more afterwards.
  database.close();
  ok = ok && static_cast<bool>(database);
  ok = ok && write_bytes(folder / "VELLOMAR.CFG", vellomar::write_config_record(config));
  ok = ok && write_bytes(folder / "AREAS.BBS", std::vector<std::uint8_t>(areas.begin(), areas.end()));
  if (!ok) {
    std::fprintf(stderr, "make_bench_keeper: cannot write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("%s\n", last_tag.c_str());
  return 0;
}
