/*
 * Posts rules, echolist queries and text files as echomail messages. Each post function announces
 * itself on the screen and in the activity log, gets a packet stream from start, writes its body
 * and passes the stream to finish. A failure in start or finish leaves its reason in
 * tools.write_error, which is not cleared on success, so it means something only after a failed
 * result.
 */
#include "output/posting.h"

#include "output/packet_writer.h"
#include "platform/format.h"
#include "platform/path.h"

namespace vellomar {
namespace {

// CR LF read as LF, as a text-mode read gives it.
std::string text_mode(const std::string& raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Only the CR of a CR LF pair goes; a lone CR stays. The body stream turns each LF into CR LF,
    // so a CR kept here would come out as CR CR LF.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

void log_line(PostTools& tools, const std::string& text) { tools.activity.write_line(tools.clock, text); }

std::unique_ptr<TextFileStream> start(PostTools& tools, std::string_view to_name, std::string_view subject,
                                      std::string_view area) {
  return start_pkt_msg(tools.fs, tools.clock, tools.cfg, tools.netmail.header, to_name,
                       tools.cfg.ListKeeper.name.view(), subject, area, &tools.write_error);
}

int finish(PostTools& tools, std::unique_ptr<TextFileStream> packet) {
  const Status s = end_pkt_msg(std::move(packet), tools.cfg);
  if (s.ok()) return 0;
  tools.write_error = s;
  return 1;
}

}  // namespace

// Gives 0 when posted, 1 when the rule file is missing or the packet failed, and 3 when the file
// exists but cannot be read. Only the last case sets `why`.
int post_rules(PostTools& tools, const ECHO& echo, std::string_view typed_tag, Status* why) {
  const std::string tag = echo.areatag.str();
  const std::string path = tools.cfg.rulepath.str() + echo.RuleFile.str();
  // A RuleFile from a submission is a plain name; anything else never leaves rulepath.
  if (!is_plain_file_name(echo.RuleFile.view()) || !tools.fs.exists(path)) {
    tools.screen.print("\nError: %s missing", path.c_str());
    log_line(tools, format_text("Error: %s missing", path.c_str()));
    return 1;
  }
  // Read before the message is begun: a rules message without the rules helps nobody.
  std::string text;
  const Status read = tools.fs.read_file(path, text);
  if (!read.ok()) {
    if (why != nullptr) *why = read;
    return 3;
  }
  auto packet = start(tools, "All", tag + " rules", tag);
  if (!packet) return 1;
  packet->print("Rules for area %s ...\n", tag.c_str());
  // The typed spelling appears only on the screen and in the log; the message itself uses the
  // stored tag.
  const std::string typed(typed_tag);
  tools.screen.print("\n  Posting rules for echo %s", typed.c_str());
  log_line(tools, format_text("Posting rules for echo %s", typed.c_str()));
  packet->write(text_mode(text));  // rule texts are copied as they are, not defused
  return finish(tools, std::move(packet));
}

int post_query(PostTools& tools, const ECHO& echo, const std::function<void(TextStream&)>& entry) {
  const std::string tag = echo.areatag.str();
  tools.screen.print("\n  Creating echolist query for AREA: %s", tag.c_str());
  log_line(tools, format_text("Creating echolist query for AREA: %s", tag.c_str()));
  auto packet = start(tools, echo.Mod[0].name.str() + " or Current Moderator", tag + " echolist entry", tag);
  if (!packet) return 1;
  // Fills the frame buffers in the shared netmail state. The footer is taken from there only after
  // `entry` has run, so `entry` must not load another frame.
  load_hdrftr(tools.fs, tools.netmail, "QUERY");
  packet->write(tools.netmail.frame_header);
  entry(*packet);
  packet->write("\n");
  packet->write(tools.netmail.frame_footer);
  return finish(tools, std::move(packet));
}

// The file name also serves as the subject. A file that cannot be read adds no text, and the
// message is still posted, with the result coming from finish alone.
int post_file(PostTools& tools, std::string_view file, std::string_view area) {
  const std::string f(file), a(area);
  tools.screen.print("\n  Posting file %s in AREA: %s", f.c_str(), a.c_str());
  log_line(tools, format_text("Posting file %s in AREA: %s", f.c_str(), a.c_str()));
  auto packet = start(tools, "All", file, area);
  if (!packet) return 1;
  (void)append_text(tools.fs, file, *packet);
  return finish(tools, std::move(packet));
}

}  // namespace vellomar
