// Writes the sample keeper folder that the README's main-job command runs on: a configuration,
// an echo database of a few echoes, a format file, an areas file, a rule file and a netmail
// folder of moderators' submissions and two queries for MSGS to answer, with a tiny recipe folder.
// The configuration announces, notifies and forwards what MSGS applies; the announcements go
// into the packet in SECURE (the tosser's secure inbound), as does the posted WELCOME.TXT.
// Usage: make_sample_keeper <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/config_record.h"
#include "core/echo_record.h"
#include "core/message_header.h"
// The recipe files are laid out by the same small writer the recipe tests use.
#include "tests/search/recipe_file_builder.h"

namespace {

using vellomar::CFG;
using vellomar::ECHO;
using vellomar::NODE;

// The point and the domain stay as NODE's constructor leaves them; an empty email gives a person
// without a mail address.
NODE person(const char* name, const char* email, int zone, int net, int node) {
  NODE n;
  n.name.assign(name);
  n.email.assign(email);
  n.zone = static_cast<std::uint16_t>(zone);
  n.net = static_cast<std::uint16_t>(net);
  n.node = static_cast<std::uint16_t>(node);
  return n;
}

// The fields take plain calendar numbers, with no offset for the year or the month: day(2019, 4,
// 12) stores 2019, 4 and 12.
vellomar::date day(int year, int month, int d) {
  vellomar::date out;
  out.da_year = static_cast<std::int16_t>(year);
  out.da_mon = static_cast<std::int8_t>(month);
  out.da_day = static_cast<std::int8_t>(d);
  return out;
}

// One echo as a row of literals, filled by position, so a new member has to go in at the same
// place in the rows of main. The password comes last with a default, which lets a row stop after
// its rule file; COOKING is the one that goes on to give one.
struct Sample {
  const char* tag;
  const char* title;
  const char* group;
  const char* description;
  const char* moderator;
  int net, node;
  std::int8_t status;
  vellomar::date updated;
  int nodes, traffic;
  std::uint8_t flags;
  const char* rules;
  const char* password = "";
};

// Expands a row into a full record. What the rows don't vary is fixed here: the creation date, the
// network, the distribution, the language and zone 8 for the moderator.
ECHO make_echo(const Sample& s) {
  ECHO e;
  e.version = vellomar::kRecordVersion;
  e.areatag.assign(s.tag);
  e.ShortDesc.assign(s.title);
  e.group.assign(s.group);
  e.LongDesc.assign(s.description);
  e.Mod[0] = person(s.moderator, "", 8, s.net, s.node);
  // The moderator also stands as the sender of the last listing, so this copy has to follow the
  // line that fills Mod[0].
  e.Msgr = e.Mod[0];
  e.ActiveStatus = s.status;
  e.creation = day(2019, 4, 12);
  e.update = s.updated;
  // A deleted echo gets its last update as the deletion date: OLD_MODEMS has 9 August 2025 in
  // both. For the others the deletion date is left as constructed.
  if (s.status == vellomar::kStatusDeleted) e.deletion = s.updated;
  e.nodes = s.nodes;
  e.traffic = s.traffic;
  e.RestFlag = s.flags;
  e.RuleFile.assign(s.rules);
  e.password.assign(s.password);
  e.OrigNetw.assign("TestNet");
  e.distribution.assign("Zone 8 backbone");
  e.space.Language.assign("English");
  return e;
}

// The file names and folders set here have to agree with what main writes: the database is
// VELLOMAR.DAT, and MAIL, RULES, COOKBOOK and SECURE are the folders it creates. The paths are
// stored in DOS form, with a closing backslash.
CFG make_config() {
  CFG c;
  c.version = 3;
  c.ListKeeper = person("Sample Keeper", "keeper@example.net", 8, 999, 999);
  c.OtherListKeeper = person("ECHOLIST", "", 8, 999, 1);
  // A copy, so it must come after ListKeeper is filled; later changes to one would not reach the
  // other.
  c.SubmitFrom = c.ListKeeper;
  c.AnnounceFrom.assign("Sample Keeper");
  c.InternetGateway.name.assign("UUCP");
  // A keeper who lets the program do the whole round: reply, announce additions, updates and
  // deletions, tell every moderator, and pass each listing on to the outside echolist.
  c.defbit = vellomar::kDefNewActive | vellomar::kDefSendReply | vellomar::kDefAnnounceNew |
             vellomar::kDefAnnounceUpdates | vellomar::kDefAnnounceDeletions | vellomar::kDefForward;
  c.otherbit = vellomar::kOtherNotifyAll;
  c.secure.assign("SECURE\\");
  c.ann_areatag.assign("ECHO.NEWS");
  c.originline.assign("The Sample Keeper's desk");
  c.replybit = vellomar::kReplyPrivate;
  c.WarnPeriod = 150;
  c.PurgePeriod = 180;
  c.MaxWarnings = 4;
  c.ruletype = 1;
  c.mailpath.assign("MAIL\\");
  c.rcvdpath.assign("RCVD\\");
  c.rulepath.assign("RULES\\");
  c.database.assign("VELLOMAR.DAT");
  c.logfile.assign("VELLOMAR.LOG");
  c.uplinkfile.assign("NETWORK.NA");
  c.deletefile.assign("NETWORK.NO");
  c.listfile.assign("ECHOMAIL.LST");
  c.helpfile.assign("VELLOMAR.HLP");
  c.cookpath.assign("COOKBOOK\\");
  return c;
}

// The group file: ADMIN announces in its own area and forwards to its own keeper; HOBBY
// falls back to the configuration for both.
std::vector<std::uint8_t> make_groups() {
  // Both records are written back to back with nothing between or before them. HOBBY falls back
  // because its ListKeeper and ann_areatag are never assigned below.
  vellomar::GROUP admin;
  admin.version = 3;
  admin.abbr.assign("ADMIN");
  admin.network.assign("TestNet");
  admin.zone = 8;
  admin.ShortDesc.assign("Echoes for the keepers themselves");
  admin.Contact[0] = person("Mara Quill", "", 8, 999, 10);
  admin.ListKeeper = person("Admin Lister", "", 8, 999, 2);
  admin.ann_areatag.assign("ADMIN.NEWS");
  admin.Infofile.assign("ADMIN.TXT");
  vellomar::GROUP hobby;
  hobby.version = 3;
  hobby.abbr.assign("HOBBY");
  hobby.network.assign("TestNet");
  hobby.zone = 8;
  hobby.ShortDesc.assign("Pastimes of every kind");
  std::vector<std::uint8_t> bytes = vellomar::write_group_record(admin);
  const std::vector<std::uint8_t> second = vellomar::write_group_record(hobby);
  bytes.insert(bytes.end(), second.begin(), second.end());
  return bytes;
}

// Replaces a file left by an earlier run. When the file cannot be opened, the stream is already in
// a failed state, the write does nothing and the result is false.
bool write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A stored message as a mailer leaves it in the netmail folder: to the keeper at 8:999/999.
bool write_message(const std::string& path, const char* from, int node, const char* subject, const std::string& text,
                   const char* to = "Echolist") {
  // The file is the fixed header, then the INTL line, the text and a closing zero byte. The header
  // fields set here give net and node alone; the zone travels in the INTL line.
  vellomar::MessageHeader h;
  h.from_name.assign(from);
  h.to_name.assign(to);
  h.subject.assign(subject);
  h.date_text.assign("20 Dec 26  18:42:00");
  h.orig_net = 999;
  h.orig_node = static_cast<std::uint16_t>(node);
  h.dest_net = 999;
  h.dest_node = 999;
  h.attribute = vellomar::kAttrPrivate;
  std::vector<std::uint8_t> bytes = vellomar::write_message_header(h);
  // The destination comes first and the origin second, so node 50 gives "INTL 8:999/999 8:999/50".
  // The hex escape ends before the I, which is no hex digit. Lines of a message end in a bare CR,
  // which is why the texts passed in use \r and don't go through write_text.
  const std::string body = "\x01INTL 8:999/999 8:999/" + std::to_string(node) + "\r" + text;
  bytes.insert(bytes.end(), body.begin(), body.end());
  // The zero byte marks the end of the message text.
  bytes.push_back(0);
  return write_bytes(path, bytes);
}

// Lets the strings of the recipe builder go through write_bytes unchanged, without the line end
// conversion of write_text.
std::vector<std::uint8_t> as_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Takes text with plain line feeds and stores CR LF. A text that already held CR LF would end up
// with two CRs, so callers pass \n alone.
bool write_text(const std::string& path, const std::string& text) {
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return write_bytes(path, std::vector<std::uint8_t>(crlf.begin(), crlf.end()));
}

// A small list in the Fido EList form, for trying ELIST ("Group:" starts at column 45).
std::string sample_elist() {
  // "Origin: SampleNet" is 17 characters long, so 27 blanks bring it to 44 and "Group:" starts at
  // column 45. Another network name needs the 17 changed to its own length.
  const std::string origin = std::string("Origin: SampleNet").append(44 - 17, ' ') + "Group: SMPL\n";
  // The two entries differ on purpose in what they carry: the first has a rule file and two
  // moderators with full addresses, the second a former tag, a note and a moderator whose address
  // has no zone. The std::string at the front makes each + append to a string, since two literals
  // cannot be added.
  return std::string("==============================================================\n") +
         "*            Sample echo list for the keeper folder          *\n" +
         "==============================================================\n" +
         "Preface: a small list in the Fido EList form, for trying ELIST.\n" +
         "Copyright 2026 by the sample keeper.\n" +
         "TAG                      DESCRIPTION\n" +
         "-----------------------  ---------------------------------------\n" +
         "SAMPLE.CHAT  SCHAT\n" +
         "General chat for the sample net\n" +
         "Talk about anything that does not fit another echo.\n" +
         "Status: listed\n" + origin +
         "Distribution: Zone 2 backbone\n" +
         "Gateways: None\n" +
         "Language: English\n" +
         "# Nodes: 25   Volume: 40/month   Rule File: SCHAT.RUL\n" +
         "Flags: <Real\n" +
         "Moderators: Ann Keeper, 2:250/100, ann@example.org\n" +
         "Bob Second, 2:250/101\n" +
         "Last changed: 5-Mar-99 by Ann Keeper, 2:250/100\n" +
         "\n" +
         "SAMPLE.TECH  STECH\n" +
         "* formerly TECH.SAMPLE\n" +
         "Technical questions and answers\n" +
         "Hardware, software and mailer setups.\n" + origin +
         "Distribution: Zone 2 backbone\n" +
         "Gateways: Internet gateway at 2:250/1\n" +
         "# Nodes: 12   Volume: 10/week\n" +
         "Flags: <Mem <Mod\n" +
         "Notes: Members of the sample net only\n" +
         "Moderators: Carl Tech, 250/102, carl@example.org\n" +
         "Last changed: 12-Jan-26 by Carl Tech, 250/102\n";
}

}  // namespace

// Creates the folders first, then the files in them. It exits with 2 on a wrong argument count, 1
// when a file could not be written and 0 otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_keeper <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  std::error_code made;
  // Parents are created as well, so the target folder need not exist. The error code is not looked
  // at here: a folder that could not be made shows up below, since each of the four receives at
  // least one file.
  for (const char* sub : {"MAIL", "RULES", "COOKBOOK", "SECURE"}) std::filesystem::create_directories(folder + sub, made);
  // The rows cover the cases a listing has to tell apart: four active echoes, one deleted and one
  // unlisted, with and without a group, a description, a rule file and a password. After the
  // moderator come net, node, status and update date, then nodes and traffic: KEEPER_CHAT has 42
  // and 120.
  const Sample samples[] = {
      {"KEEPER_CHAT", "Talk among echolist keepers", "ADMIN",
       "For the keepers of echolists in all zones. Listing policy, tools and the odd complaint.",
       "Mara Quill", 999, 10, vellomar::kStatusActive, day(2026, 11, 30), 42, 120, 0, "KEEPER.RUL"},
      {"COOKING", "Recipes and kitchen talk", "",
       "Share recipes, ask for help with a dish, argue about spices.", "Ben Stove", 999, 20,
       vellomar::kStatusActive, day(2026, 10, 2), 17, 85, vellomar::kRestRealNames, "", "saffron"},
      {"GARDEN_PATCH", "Vegetables, flowers and compost", "HOBBY", "", "Iris Moss", 999, 30,
       vellomar::kStatusActive, day(2026, 3, 1), 0, 0, vellomar::kRestMembers, ""},
      {"OLD_MODEMS", "Collectors of old modems", "HOBBY", "Dial tones and baud rates.", "Hal Hayes", 999, 40,
       vellomar::kStatusDeleted, day(2025, 8, 9), 3, 2, 0, ""},
      {"NEW_IDEAS", "Proposals waiting for a moderator", "", "", "Sample Keeper", 999, 999,
       vellomar::kStatusUnlisted, day(2026, 12, 1), 0, 0, 0, ""},
      {"RETRO_GAMES", "Games of the eight-bit days", "HOBBY", "Cartridges, cassettes and high scores.",
       "Tim Pixel", 999, 60, vellomar::kStatusActive, day(2026, 6, 14), 8, 12, 0, ""},
  };
  // The database is the records one after another in the order of the rows, with no header.
  std::vector<std::uint8_t> database;
  for (const Sample& s : samples) {
    const std::vector<std::uint8_t> record = vellomar::write_echo_record(make_echo(s));
    database.insert(database.end(), record.begin(), record.end());
  }
  // From here on each step runs only while ok still holds, so the first failure skips the
  // remaining writes and leads to the message at the end. Files written before it stay in place.
  bool ok = write_bytes(folder + "VELLOMAR.DAT", database);
  ok = ok && write_bytes(folder + "VELLOMAR.CFG", vellomar::write_config_record(make_config()));
  ok = ok && write_text(folder + "SAMPLE.FMT", "%TAG.20 %TITL.40 (%TOT nodes)\n");
  // Both tags exist in the database, and the address after each is that of the echo's moderator:
  // node 10 for KEEPER_CHAT, node 20 for COOKING.
  ok = ok && write_text(folder + "AREAS.BBS",
                        "Sample Keeper's areas\nMAIL\\KEEPER KEEPER_CHAT 8:999/10\nMAIL\\COOK COOKING 8:999/20\n");
  ok = ok && write_bytes(folder + "VELLOMAR.GRP", make_groups());
  // The SAMPLE echoes of this list are not in VELLOMAR.DAT.
  ok = ok && write_text(folder + "ELIST.CUT", sample_elist());
  // KEEPER.RUL is the rule file named in the KEEPER_CHAT row, so the two names must change
  // together.
  ok = ok && write_text(folder + "RULES/KEEPER.RUL", "Be kind to your fellow keepers.\nNo commercial postings.\n");
  ok = ok && write_text(folder + "HIJACK.FMT", "The listing as it stands: %TAG, %TITL\n");
  // Frame texts of the notifications and announcements, and a text for POST FILE.
  ok = ok && write_text(folder + "NOTIFY.HDR", "The listing of your echo has changed. It now reads:\n");
  ok = ok && write_text(folder + "NOTIFY.FTR", "Write to the keeper at 8:999/999 when something is wrong.\n");
  ok = ok && write_text(folder + "ANNOUNCE.HDR", "News from the sample echolist:\n");
  ok = ok && write_text(folder + "WELCOME.TXT",
                        "Welcome to the sample echolist.\n"
                        "Moderators send their listings to Echolist at 8:999/999,\n"
                        "with \"Moderator Update\" as the subject.\n");
  ok = ok && write_text(folder + "SECURE/README.TXT",
                        "The tosser's secure inbound: vellomar leaves its echomail packet here.\n");
  // The netmail folder: a new echo, an update, one with a wrong password, one with an
  // invalid keyword, two queries and a deletion.
  ok = ok && write_message(folder + "MAIL/1.MSG", "Wren Field", 50, "Moderator Update",
                           "TAG bird_watch\rTITLE Birds seen from the window\r"
                           "DESC Report what you saw, where and when.\r"
                           "MODERATOR Wren Field, 8:999/50\rPASS feathers\r"
                           "TOTAL 4\rVOLUME 10/week\r--- \r");
  // Comes from node 20, the moderator of COOKING, and gives the stored password saffron with a
  // capital S. It raises the nodes from 17 to 19, and it uses the longer keywords AREA, PASSWORD
  // and TOTALNODES where the first message has TAG, PASS and TOTAL.
  ok = ok && write_message(folder + "MAIL/2.MSG", "Ben Stove", 20, "Moderator Update",
                           "AREA COOKING\rPASSWORD Saffron\rTOTALNODES 19\rVOLUME 25/week\r"
                           "RESTRICTIONS Real names only /REAL\r");
  // Names COOKING in lower case, from node 66, with a password that does not match the stored
  // saffron.
  ok = ok && write_message(folder + "MAIL/3.MSG", "Pat Pretender", 66, "Re: Moderator Update",
                           "TAG cooking\rPASS guess\rTITLE Mine now\r");
  // COLOUR is the invalid keyword, placed between valid ones; TOTAL 44 after it differs from the
  // stored 42. KEEPER_CHAT has no password, so none is sent.
  ok = ok && write_message(folder + "MAIL/4.MSG", "Mara Quill", 10, "Moderator Update",
                           "TAG KEEPER_CHAT\rTITLE Talk among echolist keepers\rCOLOUR blue\r"
                           "TOTAL 44\r");
  // A query for the hobby group and one echo, and a cookbook query, answered from the
  // two-recipe folder of the recipe program.
  ok = ok && write_message(folder + "MAIL/5.MSG", "Iris Moss", 30, "Echolist query",
                           "/SHORT\r/G HOBBY\r/TAG cooking\r--- \r * Origin: Iris's garden (8:999/30)\r");
  // The last argument replaces the default addressee Echolist, which sets this query apart from
  // the others.
  ok = ok && write_message(folder + "MAIL/6.MSG", "Ben Stove", 20, "soup", "Any soup, please.\r", "Cookbook");
  // The sender and node 60 are those of the moderator in the RETRO_GAMES row; changing one without
  // the other would make this a request from a stranger.
  ok = ok && write_message(folder + "MAIL/7.MSG", "Tim Pixel", 60, "Moderator Deletion", "AREA retro_games\r--- \r");
  // The builder collects both recipes before any of its three images is taken, so that the index,
  // ingredient and direction files describe the same set.
  vellomar::testing::RecipeFileBuilder recipes;
  recipes.add({"Garden Soup", {"Soups", "Vegetables"}, 4, "bowls",
               {{{0x82, 0, 0, 0, 0, 0}, "c", "Vegetable stock"}, {{0x81, 0, 0, 0, 0, 0}, "ea", "Leek, sliced"}},
               {"Simmer the leek in the stock for 20 minutes."}});
  recipes.add({"Saffron Rice", {"Rice"}, 2, "servings", {{{0x81, 0, 0, 0, 0, 0}, "c", "Rice"}}, {"Cook gently."}});
  ok = ok && write_bytes(folder + "COOKBOOK/INDEX.MME", as_bytes(recipes.index_bytes()));
  ok = ok && write_bytes(folder + "COOKBOOK/INGRED.MME", as_bytes(recipes.ingredient_bytes()));
  ok = ok && write_bytes(folder + "COOKBOOK/DIRECT.MME", as_bytes(recipes.direction_bytes()));
  // One message serves every failed write, and it names the folder, not the file.
  if (!ok) {
    std::fprintf(stderr, "make_sample_keeper: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
