/*
 * Writes echomail announcements into a packet, either for one echo or as a list of the deleted
 * ones. The command entry settles which of the two is wanted and, for one echo, has it looked up
 * first, because the announcing code works on the context's current echo and takes no tag. Both
 * kinds follow the same order: start the message, write an opening line, the header frame, the
 * entries and the footer frame, then end the message. A packet that can't be started or ended is
 * reported in one place and gives 1.
 */
#include "netmail/announcements.h"

#include <string>

#include "config/group_database.h"
#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/logs.h"
#include "output/packet_writer.h"
#include "platform/path.h"
#include "publish/entry_formats.h"

namespace vellomar {
namespace {

// A packet message that could not be written: said, logged with the reason, and counted in
// the writer state so a mail run that sent it does not end as a success. 1.
int not_written(Context& ctx, NetmailState& netmail, const Status& why) {
  const std::string path = packet_path(ctx.cfg);
  ctx.screen.print("\nCan't write %s", path.c_str());
  // `why` can still be Ok when no stream came back, and then there is no message to log; "not
  // opened" stands in for it.
  log_activity(ctx, "Can't write %s: %s", path.c_str(), why.ok() ? "not opened" : why.message().c_str());
  ++netmail.write_failures;
  return 1;
}

int finish(Context& ctx, NetmailState& netmail, std::unique_ptr<TextFileStream> packet) {
  // The stream is given up here, so nothing can be written to the packet after this call, whether
  // it succeeds or not.
  const Status ended = end_pkt_msg(std::move(packet), ctx.cfg);
  if (ended.ok()) return 0;
  return not_written(ctx, netmail, ended);
}

}  // namespace

OrEnd<int> announce_echo(Context& ctx, NetmailState& netmail, AnnouncementWords words) {
  const ECHO& e = ctx.current_echo;
  GroupTools tools = group_tools(ctx);
  OrEnd<std::string> found_area = announcement_area(tools, ctx.cfg, e);
  // The search for the area can end the run; that end is handed on before any packet is started.
  if (found_area.ended()) return std::move(found_area).end();
  const std::string area = found_area.value(), tag = e.areatag.str();
  ctx.screen.print("\n  Creating echolist announcement in AREA: %s for %s", area.c_str(), tag.c_str());
  log_activity(ctx, "Creating echolist announcement in AREA: %s for %s", area.c_str(), tag.c_str());
  // new_echo wins when both flags are set. The flags choose only this subject prefix; the text of
  // the message follows the echo's ActiveStatus, so an echo marked deleted but announced without
  // flags has the subject "Update - " over a deletion text.
  const char* kind = words.new_echo ? "Added - " : words.deletion ? "Deleted - " : "Update - ";
  Status why;
  auto packet = start_pkt_msg(ctx.fs, ctx.clock, ctx.cfg, netmail.header, "All", ctx.cfg.AnnounceFrom.view(),
                              std::string(kind) + tag, area, &why);
  if (!packet) return not_written(ctx, netmail, why);
  if (e.ActiveStatus == kStatusActive) packet->write("Echolist Announcement ...\n");
  if (e.ActiveStatus == kStatusDeleted) packet->write("Echolist deletion ...\n");
  // Comes before the frame texts are written, since they are taken from the netmail state this
  // call is given.
  load_hdrftr(ctx.fs, netmail, "ANNOUNCE");
  packet->write(netmail.frame_header);
  if (e.ActiveStatus == kStatusDeleted) {
    packet->write(tag + " " + e.ShortDesc.str() + " \n   has been deleted from the Vellomar.\n");
  } else {
    (void)long_entry(ctx, *packet);
  }
  packet->write("\n");
  packet->write(netmail.frame_footer);
  return finish(ctx, netmail, std::move(packet));
}

int announce_deleted(Context& ctx, NetmailState& netmail) {
  const std::string area = ctx.cfg.ann_areatag.str();
  ctx.screen.print("\n  Creating echolist delete announcement in AREA: %s", area.c_str());
  log_activity(ctx, "Creating echolist delete announcement in AREA: %s", area.c_str());
  Status why;
  auto packet = start_pkt_msg(ctx.fs, ctx.clock, ctx.cfg, netmail.header, "All", ctx.cfg.AnnounceFrom.view(),
                              "Deleted areas", area, &why);
  if (!packet) return not_written(ctx, netmail, why);
  packet->write("Echolist deletions ...\n");
  load_hdrftr(ctx.fs, netmail, "ANNOUNCE");
  packet->write(netmail.frame_header);
  int result = 0;
  const std::uint32_t count = record_count(ctx);
  for (std::uint32_t n = 0; n < count; ++n) {
    // Each read replaces the context's current echo, so a caller can't count on the echo it had
    // before this call.
    if (read_echo(ctx, n) != 0) {
      result = 1;  // the message is ended all the same, so the packet stays whole
      break;
    }
    if (ctx.current_echo.ActiveStatus == kStatusDeleted) (void)short_entry(ctx, *packet);
  }
  packet->write("\n");
  packet->write(netmail.frame_footer);
  const int ended = finish(ctx, netmail, std::move(packet));
  // A read error decides the result even when the message itself was ended well. Without one, the
  // result is that of ending the packet.
  return result != 0 ? result : ended;
}

OrEnd<int> announce(Context& ctx, NetmailState& netmail, std::optional<std::string_view> tag, AnnouncementWords words) {
  std::string word;
  if (tag) {
    word = std::string(*tag);
  } else if (ctx.switches.menu_mode) {
    ctx.screen.print("\nEnter areatag to announce (Enter to quit) : ");
    word = read_line(ctx.screen, 35);
    if (word.empty()) return 0;
  }
  // Compared without regard to case and before the lookup, so an echo with this very tag can't be
  // announced through here. `words` plays no part in the list.
  if (equal_ignoring_case(word, "DELETED")) {
    ctx.screen.print("\nAnnouncing list of deleted echoes");
    log_activity(ctx, "Announcing list of deleted echoes");
    return announce_deleted(ctx, netmail);
  }
  // From the command line without a tag nothing is asked, so nothing is found.
  const bool have_word = tag.has_value() || !word.empty();
  // announce_echo() takes its data from ctx.current_echo and not from `word`, so it must not be
  // reached when the lookup fails.
  if (find_echo(ctx, have_word ? std::optional<std::string_view>(word) : std::nullopt) != 0) return 1;
  if (words.deletion) {
    ctx.screen.print("\nAnnouncing echo deletion for %s", word.c_str());
    log_activity(ctx, "Announcing echo deletion for %s", word.c_str());
  } else {
    ctx.screen.print("\nAnnouncing echo %s", word.c_str());
    log_activity(ctx, "Announcing echo %s", word.c_str());
  }
  return announce_echo(ctx, netmail, words);
}

}  // namespace vellomar
