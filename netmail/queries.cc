/*
 * Answers two kinds of incoming netmail, echo queries and recipe queries, with one reply message
 * each. Both replies take a message name first, let the query's control lines correct a copy of
 * its header, build the reply header in the shared writer state, and then write the body. For an
 * echo query, each search word is looked up in the database under the settings read so far, and a
 * match is written from ctx.current_echo. The body must be closed through end_msg, whose status
 * decides whether the reply stays or is removed.
 */
#include "netmail/queries.h"

#include <algorithm>
#include <string>

#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/echo_search.h"
#include "core/logs.h"
#include "netmail/control_lines.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "publish/format_file.h"
#include "search/recipe_lookup.h"

namespace vellomar {
namespace {

constexpr std::uint16_t kQueryAnswerAttribute = kAttrPrivate | kAttrLocal;
constexpr std::size_t kNameLimit = 35;
constexpr std::size_t kHelpBlock = 1000;

bool has_at_sign(std::string_view text) { return text.find('@') != std::string_view::npos; }

// The answer's header starts fresh (times read, cost and reply links 0); its addressing is
// the query's, as its control lines corrected it.
MessageHeader answer_header(const MessageHeader& query, const CFG& cfg) {
  // Works on a copy, so the caller's query header stays as it came. Both points start at 0 and
  // count only if a control line read afterwards sets them.
  MessageHeader h = query;
  h.orig_zone = cfg.ListKeeper.zone;
  h.orig_point = 0;
  h.dest_point = 0;
  return h;
}

void address_to_sender(MessageHeader& answer, const MessageHeader& query) {
  answer.dest_zone = query.orig_zone;
  answer.dest_net = query.orig_net;
  answer.dest_node = query.orig_node;
  answer.dest_point = query.orig_point;
}

// A fresh header with only what the answer needs: subject, attribute, to-name, addresses.
MessageHeader fresh_answer(const MessageHeader& addressed, std::string_view to_name, std::uint16_t attribute) {
  // Fields not assigned here keep their defaults, so nothing else from the query leaks into the
  // answer.
  MessageHeader h;
  h.to_name.assign_clean(to_name.substr(0, kNameLimit));
  h.subject.assign_clean(kQueryAnswerSubject);
  h.attribute = attribute;
  h.orig_zone = addressed.orig_zone;
  h.orig_net = addressed.orig_net;
  h.orig_node = addressed.orig_node;
  h.orig_point = addressed.orig_point;
  h.dest_zone = addressed.dest_zone;
  h.dest_net = addressed.dest_net;
  h.dest_node = addressed.dest_node;
  h.dest_point = addressed.dest_point;
  return h;
}

// VELLOMAR.QUE as a text-mode read gives it, in blocks; a missing file adds nothing.
void append_help(FileSystem& fs, TextStream& answer) {
  std::string raw;
  if (!fs.read_file(kQueryHelpFile, raw).ok()) return;
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Drops a CR only when an LF follows: "a\r\nb" becomes "a\nb", while a lone CR, or one that
    // ends the file, is kept.
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  // The last block may be shorter: 2500 characters go out as 1000, 1000 and 500. An empty file
  // writes nothing.
  for (std::size_t at = 0; at < text.size(); at += kHelpBlock) answer.write(std::string_view(text).substr(at, kHelpBlock));
}

// Passwords stay out of every query answer, whatever "/PASS" chose for the keeper's own lists.
class PasswordsHidden {
 public:
  // Saves the switch and turns it off until the end of the scope, where the destructor puts it
  // back on whatever path is taken. Copying is ruled out because a second object would restore the
  // switch a second time.
  explicit PasswordsHidden(RunSwitches& switches) : switches_(switches), was_(switches.show_passwords) {
    switches_.show_passwords = false;
  }
  ~PasswordsHidden() { switches_.show_passwords = was_; }
  PasswordsHidden(const PasswordsHidden&) = delete;
  PasswordsHidden& operator=(const PasswordsHidden&) = delete;

 private:
  RunSwitches& switches_;
  bool was_;
};

// Lists every echo `find` gives (flag 0 first, then the count so far); the number found.
template <typename Find>
int list_matches(Context& ctx, const QuerySettings& settings, const std::string& word, TextStream& answer, Find find) {
  // A result of 0 from `find` means a match is in ctx.current_echo, ready for query_respond. With
  // three matches, `find` is called with 0, 1, 2 and 3; the last call gives non-zero and 3 is
  // returned. A search that fails at once also returns 0, the same as no match.
  int found = 0;
  while (find(found) == 0) {
    query_respond(ctx, settings, word, answer);
    ++found;
  }
  return found;
}

// The end of an answer that could not be finished: said on the console, the reason in the
// log, and what was written of it removed, so no answer cut short goes out as if whole.
int answer_not_written(Context& ctx, const std::string& path, const Status& why) {
  ctx.screen.print("\nCan't write %s", path.c_str());
  log_activity(ctx, "Can't write %s: %s", path.c_str(), why.message().c_str());
  (void)ctx.fs.remove(stored_message_name(path));
  return 1;
}

}  // namespace

// Returns 0 when the answer is complete and 1 when no name could be had, the message could not be
// opened, or its end could not be written. Words that find nothing are no failure: the answer says
// so and the result is still 0.
int query_reply(Context& ctx, NetmailState& netmail, const MessageHeader& query, std::string_view text) {
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  MessageHeader q = answer_header(query, ctx.cfg);
  // Has to run before the names and addresses below are taken from q, since it may change them. It
  // also tells where the body starts, so that these lines are not read again as search words.
  const LeadingControlLines lead = read_leading_control_lines(text, q);
  const std::string from = q.from_name.str();
  const std::string reply_address = lead.reply_address;
  const std::string to_name = reply_address.empty() ? from : reply_address;

  ctx.screen.print("\nReplying with message to %s at %d:%d/%d", from.c_str(), q.orig_zone, q.orig_net, q.orig_node);
  log_activity(ctx, "Replying with message to %s at %d:%d/%d", from.c_str(), q.orig_zone, q.orig_net, q.orig_node);

  // The at sign is looked for in the whole address: cut to the 35 characters of a to-name,
  // a long address could lose it and the answer would go to the gateway's sysop.
  const NODE& gateway = ctx.cfg.InternetGateway;
  // Both conditions count: with no gateway configured (net 0), an address with an at sign still
  // gets its answer, sent to the node the query came from.
  const bool via_gateway = has_at_sign(to_name) && gateway.net != 0;
  MessageHeader addressed = q;
  if (via_gateway) {
    addressed.dest_zone = gateway.zone;
    addressed.dest_net = gateway.net;
    addressed.dest_node = gateway.node;
    addressed.dest_point = gateway.point;
  } else {
    address_to_sender(addressed, q);
  }
  MessageHeader& h = netmail.header;
  // Written into the shared writer state through h, which the header callback below uses. For a
  // gateway answer the header names the gateway, and the person's full address has its place in
  // the To: line.
  h = fresh_answer(addressed, via_gateway ? gateway.name.view() : std::string_view(to_name), kQueryAnswerAttribute);
  // Does not depend on via_gateway: the line is written even when no gateway is configured.
  const bool to_line = has_at_sign(reply_address);
  // The callback puts the To: line directly behind the header, before the body stream exists, and
  // therefore supplies its own CR LF. The flush brings a failed write to light here, while the
  // message can still be refused.
  OpenedMessage m = open_message(ctx.fs, ctx.screen, *path, [&](File& file) {
    if (write_replyhead(ctx.clock, ctx.cfg, h, file) != 0) return 1;
    if (!to_line) return 0;
    const std::string line = "To: " + reply_address + "\r\n";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
    return file.write(bytes).ok() && file.flush().ok() ? 0 : 1;
  });
  // Only this case needs a message here; when the file cannot be opened again for the body,
  // open_message has already shown one.
  if (m.result == MessageOpen::kNotCreated) ctx.screen.print("\nCan't write %s", path->c_str());
  if (m.result != MessageOpen::kOk) return 1;

  TextStream& answer = *m.body;
  answer.write("\nThis message was generated in response to your vellomar query.");
  QueryReader reader(text.substr(lead.body_start));
  std::string word;
  // Settings are fetched anew for each word, so a search uses those in force where its word stands
  // in the text. kEnd leaves through the loop condition; its case below only completes the switch.
  for (QueryReader::Step step = reader.next(word); step != QueryReader::Step::kEnd; step = reader.next(word)) {
    switch (step) {
      case QueryReader::Step::kSearch: query_search(ctx, reader.settings(), word, answer); break;
      case QueryReader::Step::kToLine: answer.print("To: %s\r\n", word.c_str()); break;
      // Shown to the keeper, not written into the answer; the loop goes on with the next word.
      case QueryReader::Step::kFormatError: ctx.screen.put("\aError in Formatting"); break;
      case QueryReader::Step::kEnd: break;
    }
  }
  // Asked after the whole text has been read, so the help comes once, behind all the listings,
  // wherever it was requested.
  if (reader.settings().help) append_help(ctx.fs, answer);
  // The writes above are not checked one by one; this status decides whether the answer counts as
  // written.
  if (const Status ended = end_msg(std::move(m.body)); !ended.ok()) return answer_not_written(ctx, *path, ended);
  if (ctx.switches.menu_mode) {
    ctx.screen.put("\n - any key - ");
    (void)wait_for_key(ctx.terminal);
  }
  return 0;
}

// Takes the word by value because most modes change it before searching. A name or phrase cannot
// hold a blank in the query, so "First_Last" is searched, shown and logged as "First Last"; tag
// and group searches keep their underscores.
void query_search(Context& ctx, const QuerySettings& settings, std::string word, TextStream& answer) {
  const auto blanks_for_underscores = [&word] { std::replace(word.begin(), word.end(), '_', ' '); };
  switch (settings.mode) {
    case SearchMode::kTag:
      answer.print("\n\nSearching for Areatag %s...\n", word.c_str());
      // A tag search gives one listing at most, so it has no count line, unlike the modes below.
      if (find_echo(ctx, word) == 0) {
        query_respond(ctx, settings, word, answer);
      } else {
        answer.print("\nCan't find a listing for %s", word.c_str());
      }
      return;
    case SearchMode::kModerator: {
      blanks_for_underscores();
      answer.print("\n\nSearching for areas moderated by %s...\n", word.c_str());
      log_activity(ctx, "Searching for areas moderated by %s...", word.c_str());
      const int found = list_matches(ctx, settings, word, answer, [&](int n) { return find_by_moderator(ctx, word, n); });
      if (found > 0) {
        answer.print("\nFound %d areas moderated by %s...\n", found, word.c_str());
        log_activity(ctx, "Found %d areas moderated by %s...", found, word.c_str());
      } else {
        answer.print("\nCan't find a listing for %s", word.c_str());
      }
      return;
    }
    case SearchMode::kGroup: {
      // The min makes this a cut only; resizing straight to the limit would pad a shorter word
      // with NUL characters.
      word.resize(std::min(word.size(), kGroupTextLimit));
      answer.print("\n\nSearching for areas in group %s...\n", word.c_str());
      log_activity(ctx, "Searching for areas in group %s...", word.c_str());
      const int found = list_matches(ctx, settings, word, answer, [&](int n) { return find_by_group(ctx, word, n); });
      if (found > 0) {
        answer.print("\nFound %d areas in group %s...\n", found, word.c_str());
        log_activity(ctx, "Found %d areas in group %s...", found, word.c_str());
      } else {
        answer.print("\nCan't find any areas in group %s", word.c_str());
      }
      return;
    }
    case SearchMode::kKeyword: {
      blanks_for_underscores();
      answer.print("\n\nSearching for areas with %s in the descriptions...\n", word.c_str());
      const int found = list_matches(ctx, settings, word, answer, [&](int n) { return find_by_keyword(ctx, &word, n); });
      if (found > 0) {
        answer.print("\nFound %d areas with \"%s\"...\n", found, word.c_str());
        log_activity(ctx, "Found %d areas with \"%s\"...", found, word.c_str());
      } else {
        answer.print("\nCan't find a listing with \"%s\"", word.c_str());
      }
      return;
    }
    case SearchMode::kTagspec: {
      blanks_for_underscores();
      answer.print("\n\nSearching for areas with tagspec %s...\n", word.c_str());
      const int found = list_matches(ctx, settings, word, answer, [&](int n) { return find_by_tagspec(ctx, word, n); });
      if (found > 0) {
        answer.print("\nFound %d areas matching %s...\n", found, word.c_str());
        log_activity(ctx, "Found %d areas matching %s...", found, word.c_str());
      } else {
        answer.print("\nCan't find any listings for tagspec %s", word.c_str());
      }
      return;
    }
    // Without a search mode the word is passed over: the notice goes to the screen and the answer
    // gets nothing.
    case SearchMode::kNone: ctx.screen.put("\nNot ready for prime time"); return;
  }
}

// Precondition: the echo to list is already in ctx.current_echo. The searched word serves only the
// log lines of the detail and short forms; the other two log the echo's own tag, which differs
// from the word in, say, a moderator search.
void query_respond(Context& ctx, const QuerySettings& settings, std::string_view word, TextStream& answer) {
  const std::string tag = ctx.current_echo.areatag.str();
  const std::string searched(word);
  switch (settings.form) {
    case ResponseForm::kDetail:
      log_activity(ctx, "Sending detail response to query for %s", searched.c_str());
      long_entry(ctx, answer);
      return;
    case ResponseForm::kShort:
      log_activity(ctx, "Sending short response to query for %s", searched.c_str());
      short_entry(ctx, answer);
      return;
    case ResponseForm::kSubmissionForm:
      log_activity(ctx, "Sending MODerator UPDate response for %s", tag.c_str());
      answer.write("\n");
      form_entry(ctx, answer);
      answer.write("\n");
      return;
    case ResponseForm::kFormat: {
      log_activity(ctx, "Sending Formatted response for %s", tag.c_str());
      // Must be a named object: a temporary would be destroyed at the end of this line and the
      // switch restored before like_entry runs.
      const PasswordsHidden hidden(ctx.switches);
      like_entry(ctx, settings.format, answer);
      return;
    }
  }
}

// The subject line is the search text here; the message text is read only for its leading control
// lines. The answer goes back to the sender's node, never through the gateway.
int cookbook_reply(Context& ctx, NetmailState& netmail, const MessageHeader& query, std::string_view text) {
  std::string search = query.subject.str();
  const std::optional<std::string> path = next_msgname(ctx.fs, ctx.cfg, ctx.screen, netmail, ctx.cfg.mailpath.view());
  if (!path) return 1;
  MessageHeader q = answer_header(query, ctx.cfg);
  (void)read_leading_control_lines(text, q);  // a REPLYADDR line is not taken here
  const std::string name(file_name_part(*path));
  const std::string from = q.from_name.str();
  ctx.screen.print("\n  Replying with message (%s) to %s at %d:%d/%d", name.c_str(), from.c_str(), q.orig_zone,
                   q.orig_net, q.orig_node);
  log_activity(ctx, "Replying with message (%s) to %s at %d:%d/%d", name.c_str(), from.c_str(), q.orig_zone,
               q.orig_net, q.orig_node);
  MessageHeader addressed = q;
  address_to_sender(addressed, q);
  MessageHeader& h = netmail.header;
  h = fresh_answer(addressed, from, 0);
  // Has to follow fresh_answer, which replaces the whole header and would wipe out the attribute
  // set here.
  set_msgattr(ctx.cfg, h);
  OpenedMessage m = open_message(ctx.fs, ctx.screen, *path,
                                 [&](File& file) { return write_replyhead(ctx.clock, ctx.cfg, h, file); });
  if (m.result == MessageOpen::kNotCreated) ctx.screen.print("\nCan't write %s", path->c_str());
  if (m.result != MessageOpen::kOk) return 1;
  m.body->write("\nThis message was generated in response to your cookbook query.");
  // The lookup's result is not used: whatever it put into `recipes` is sent, and if that is
  // nothing, the reply holds just the opening line.
  std::string recipes;
  (void)lookup_recipes(ctx.fs, ctx.cfg.cookpath.str(), search, recipes);
  m.body->write(recipes);
  if (const Status ended = end_msg(std::move(m.body)); !ended.ok()) return answer_not_written(ctx, *path, ended);
  return 0;
}

}  // namespace vellomar
