/*
 * Carries out the changes of an echo's standing on two records shared through the Context: the
 * work echo holds what a submission or dialogue gave, the current echo the stored record. For a
 * change to a stored echo the current echo has to be loaded first, here by find_echo or read_echo,
 * and rewrite_current then puts it back. The keeper's commands (drop, update, activate) write the
 * record, then log it and enter it in the history, and a failed write ends the run. add_echo and
 * merge_update make the history entry first and carry on without it, telling the caller through
 * their result. Follow-up actions come after the record is written.
 */
#include "core/updates.h"

#include <cctype>
#include <string>

#include "console/prompts.h"
#include "core/database.h"
#include "core/history.h"
#include "platform/path.h"
#include "core/context.h"
#include "core/logs.h"

namespace vellomar {
namespace {

std::string keeper_name(const Context& ctx) { return ctx.cfg.ListKeeper.name.str(); }

// An empty word means no tag was given, so find_echo may prompt in menu mode.
std::optional<std::string_view> given_tag(std::string_view word) {
  if (word.empty()) return std::nullopt;
  return word;
}

// Asks through the run's prompt; `act` runs on yes. False when the run ends.
template <typename Act>
bool ask_then(Context& ctx, std::string_view question, Act act, std::optional<FatalEnd>& ended) {
  // A "no" still returns true, so a chain of these calls joined by && goes on to its next
  // question. Only a question without an answer fills `ended` and breaks the chain.
  OrEnd<bool> yes = asked_yes(*ctx.prompt, question);
  if (yes.ended()) {
    ended.emplace(std::move(yes).end());
    return false;
  }
  if (yes.value()) act();
  return true;
}

// Only a plain name can be a file inside rulepath; anything else is the submission
// reader's error to report, and must not make us look outside the folder.
bool rule_file_exists(Context& ctx, std::string_view name) {
  if (!is_plain_file_name(name)) return false;
  // The path is a plain concatenation, so rulepath has to end in its separator.
  return ctx.fs.exists(ctx.cfg.rulepath.str() + std::string(name));
}

// Clears the work echo's rule file name when such a file is already there, so that a new echo does
// not take over a file it did not bring. It works on the work echo and so has to run before
// add_echo copies that record.
void keep_rule_file_unique(Context& ctx) {
  ECHO& work = ctx.work_echo;
  if (work.RuleFile.empty() || !rule_file_exists(ctx, work.RuleFile.view())) return;
  const std::string name = work.RuleFile.str();
  ctx.screen.print("\nError: %s already exists", name.c_str());
  log_activity(ctx, "Error: %s already exists", name.c_str());
  work.RuleFile.clear_all();  // the existing file is left alone
}

// One more element for the record just appended, so the index need not be built anew.
void extend_tag_index(Context& ctx) {
  // The new record's element goes behind all the others; while some are missing it is left
  // to be read with them.
  if (complete_tag_index(ctx) != 0) return;
  ctx.db.tags.add(ctx.current_echo.areatag);
}

// With fewer than three records the missing places show as empty texts: ", , NEWTAG".
void print_add_check(Context& ctx) {
  (void)complete_tag_index(ctx);
  const TagIndex& tags = ctx.db.tags;
  std::string last[3];
  const std::size_t n = tags.index.size();
  for (std::size_t i = 0; i < 3; ++i) {
    // The test keeps the unsigned subtraction from wrapping below zero. With n = 2, i = 0 is
    // skipped, i = 1 reads index[0] and i = 2 reads index[1].
    if (n >= 3 - i) last[i] = tags.index[n - (3 - i)].str();
  }
  ctx.screen.print("\nadd_echo check: Last echoes are %s, %s, %s\n", last[0].c_str(), last[1].c_str(),
                   last[2].c_str());
}

// An empty text or a 0 in the work echo counts as "not given" and leaves the stored value alone,
// so a submission can replace these fields but not blank them. Password, moderators, messenger and
// dates follow other rules and are left to merge_update.
void merge_fields(ECHO& stored, const ECHO& work) {
  auto take_text = [](auto& to, const auto& from) {
    if (!from.empty()) to.assign(from.view());
  };
  auto take_number = [](auto& to, const auto& from) {
    if (from != 0) to = from;
  };
  take_text(stored.ShortDesc, work.ShortDesc);
  if (!work.LongDesc.empty()) stored.LongDesc.assign_clean(work.LongDesc.view());
  take_text(stored.group, work.group);
  take_text(stored.Restr, work.Restr);
  take_text(stored.space.Language, work.space.Language);
  take_number(stored.traffic, work.traffic);
  take_number(stored.TrafficPeriod, work.TrafficPeriod);
  take_text(stored.OrigNetw, work.OrigNetw);
  take_text(stored.distribution, work.distribution);
  take_text(stored.gates, work.gates);
  take_number(stored.nodes, work.nodes);
  take_number(stored.RestFlag, work.RestFlag);
  // A plain 0 would have been passed over by take_number as not given. The marker is not 0, so it
  // gets through and becomes 0 here, after the copy.
  if (stored.RestFlag == kRestClearAll) stored.RestFlag = 0;  // "/NONE": no restrictions at all
}

FatalEnd database_write_end(const Context& ctx) {
  return cannot_write_end(ctx.db.write_error(), kDatabaseWriteFailedCode);
}

// The history entry of a change already written to the database.
MaybeEnd record_history(Context& ctx, std::string_view action) {
  // The keeper is named as the one who made the change; add_echo and merge_update name the work
  // echo's messenger instead.
  const Status s = append_history(ctx, action, keeper_name(ctx));
  if (!s.ok()) return cannot_write_end(s, kFileWriteFailedCode);
  return Done{};
}

// UPDATE's refresh of the current echo, then the follow-up actions.
OrEnd<int> refresh_current(Context& ctx, std::string_view switch_word) {
  ECHO& e = ctx.current_echo;
  e.update = today(ctx);
  e.ActiveStatus = kStatusActive;
  e.space.WarnCount = 0;
  // Writing comes before the console line, the log and the history, so a failed write leaves no
  // trace of a refresh that did not reach the database.
  if (rewrite_current(ctx) != 0) return database_write_end(ctx);
  const std::string tag = e.areatag.str();
  ctx.screen.print("\nUpdating area %s", tag.c_str());
  log_activity(ctx, "Updating area %s", tag.c_str());
  MaybeEnd noted = record_history(ctx, "updated");
  if (noted.ended()) return std::move(noted).end();
  // The slash has to come first: "/AS" goes to update_actions, while "AS" or an empty word leads
  // to the questions.
  if (!switch_word.empty() && switch_word.front() == '/') {
    update_actions(ctx, switch_word);
    return 0;
  }
  MaybeEnd asked = ask_update_actions(ctx);
  if (asked.ended()) return std::move(asked).end();
  return 0;
}

// Goes through the records by number, and read_echo loads each one afresh. A failed read or an
// ended run stops the walk at once, and the echoes refreshed before it stay refreshed. A group
// that matches no record gives 0.
OrEnd<int> update_group(Context& ctx, std::string_view group, std::string_view switch_word) {
  const std::uint32_t count = record_count(ctx);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (read_echo(ctx, i) != 0) return 1;
    if (!equal_ignoring_case(ctx.current_echo.group.view(), group)) continue;
    // A deleted echo stays deleted: refreshing it would revive it and run its follow-ups.
    if (ctx.current_echo.ActiveStatus == kStatusDeleted) continue;
    OrEnd<int> refreshed = refresh_current(ctx, switch_word);
    if (refreshed.ended() || refreshed.value() != 0) return refreshed;
  }
  return 0;
}

}  // namespace

void report_history_failure(Context& ctx, const Status& why) {
  // Not every status has system words; without the fallback the log line could end in nothing
  // after its colon.
  const std::string reason = why.system_words().empty() ? why.message() : why.system_words();
  ctx.screen.print("\nCan't write %s", kHistoryFile);
  log_activity(ctx, "Can't write %s: %s", kHistoryFile, reason.c_str());
}

FatalEnd cannot_write_end(const Status& why, int code) {
  // Only "Cannot write " is added here, so the status message has to supply both the file and the
  // reason.
  const std::string line = "Cannot write " + why.message();
  FatalEnd end(code);
  end.to_error_output("\n" + line + "\n").to_error_log(line);
  return end;
}

int add_echo(Context& ctx) {
  keep_rule_file_unique(ctx);
  ECHO& e = ctx.current_echo;
  // The copy comes after the rule file check, so the stored record gets the name as that check
  // left it. From here on the changes go to the current echo.
  e = ctx.work_echo;
  e.version = kRecordVersion;
  // "/NONE" in a new echo's submission means no restrictions; its marker never stays stored.
  if (e.RestFlag == kRestClearAll) e.RestFlag = 0;
  // A failure here does not stop the adding. The status is kept until the end, where it turns the
  // result into kHistoryNotWritten, unless the append fails and 1 is returned first.
  const Status history = append_history(ctx, "added", e.Msgr.name.view());
  if (!history.ok()) report_history_failure(ctx, history);
  const std::string tag = e.areatag.str();
  log_activity(ctx, "Adding echo %s", tag.c_str());
  ctx.screen.print("\nAdded area %s    %s", tag.c_str(), e.ShortDesc.str().c_str());
  e.creation = today(ctx);
  // Copied instead of asking for the date again, so both dates agree even if midnight passes in
  // between.
  e.update = e.creation;
  e.ActiveStatus = (ctx.cfg.defbit & kDefNewActive) ? kStatusActive : kStatusUnlisted;
  e.space.WarnCount = 0;
  if (append_echo(ctx) != 0) return 1;
  if (ctx.cfg.defbit & kDefAnnounceNew) ctx.follow_up->announce(ctx);
  // A failed append has already returned, so the index gains an element only for a record that
  // exists. The tag is read from the current echo, which must still hold the new record after the
  // announcement.
  extend_tag_index(ctx);
  print_add_check(ctx);
  return history.ok() ? 0 : kHistoryNotWritten;
}

OrEnd<int> drop_echo(Context& ctx, std::optional<std::string_view> tag) {
  std::string typed;
  if (tag) {
    typed = std::string(*tag);
  } else {
    typed = ask_for_tag(ctx);
  }
  if (find_echo(ctx, typed) != 0) return 0;
  // Only the deletion date is set here; mark_deleted sets the update date as well.
  ctx.current_echo.deletion = today(ctx);
  ctx.current_echo.ActiveStatus = kStatusDeleted;
  if (rewrite_current(ctx) != 0) return database_write_end(ctx);
  log_activity(ctx, "Deleting echo %s", typed.c_str());
  MaybeEnd noted = record_history(ctx, "deleted");
  if (noted.ended()) return std::move(noted).end();
  FollowUpActions& act = *ctx.follow_up;
  // By now the deletion is stored and in the history, so a question without an answer costs only
  // the remaining follow-ups.
  std::optional<FatalEnd> ended;
  (void)(ask_then(ctx, "\nAnnounce the deletion (Y/n)?", [&] { act.announce(ctx); }, ended) &&
         ask_then(ctx, "\nNotify the moderator (Y/n)?", [&] { act.notify(ctx); }, ended) &&
         ask_then(ctx, "\nForward this submission (Y/n)?", [&] { act.forward(ctx); }, ended));
  if (ended) return std::move(*ended);
  return 0;
}

int merge_update(Context& ctx, int moderator_count, std::string_view new_password) {
  ECHO& stored = ctx.current_echo;
  const ECHO& work = ctx.work_echo;
  // The entry is made while the current echo still holds the stored values, before anything is
  // merged into it.
  const Status history = append_history(ctx, "updated", work.Msgr.name.view());
  if (!history.ok()) report_history_failure(ctx, history);
  const std::string tag = work.areatag.str();
  log_activity(ctx, "Updating echo %s", tag.c_str());
  ctx.screen.print("\n  Updating echo %s", tag.c_str());
  if (!new_password.empty()) {
    log_activity(ctx, "Password changed for echo %s", stored.areatag.str().c_str());
    stored.password.assign(new_password);
  }
  merge_fields(stored, work);
  if (moderator_count != 0) {
    // All three places are copied even for a count of 1, so former co-moderators do not linger
    // beside a new moderator.
    for (std::size_t i = 0; i < 3; ++i) stored.Mod[i] = work.Mod[i];
  }
  stored.update = today(ctx);
  stored.Msgr = work.Msgr;
  // An update by submission also revives a deleted or unlisted echo; its deletion date is left as
  // it was.
  stored.ActiveStatus = kStatusActive;
  stored.space.WarnCount = 0;
  if (rewrite_current(ctx) != 0) return 1;
  if (ctx.cfg.defbit & kDefAnnounceUpdates) ctx.follow_up->announce(ctx);
  return history.ok() ? 0 : kHistoryNotWritten;
}

// Changes and rewrites the record only: unlike drop_echo it logs nothing and asks no follow-up
// questions.
int mark_deleted(Context& ctx) {
  ECHO& e = ctx.current_echo;
  const NODE& from = ctx.work_echo.Msgr;
  e.ActiveStatus = kStatusDeleted;
  e.deletion = today(ctx);
  e.update = e.deletion;
  // The whole messenger, email included, as merge_update takes it: the confirmation of the
  // deletion goes to the sender, not to the address of whoever sent the previous update.
  e.Msgr = from;
  return rewrite_current(ctx);
}

OrEnd<int> update_echo(Context& ctx, std::string_view target, std::string_view switch_word) {
  if (!target.empty() && target.front() == '@') return update_group(ctx, target.substr(1), switch_word);
  if (find_echo(ctx, given_tag(target)) != 0) return 1;
  return refresh_current(ctx, switch_word);
}

// "/YYYY" runs each of the four actions once, by position. "/AS" has no 'Y', so its letters
// announce and forward. "/YYNN" announces and notifies by position, then notifies again because
// the word contains an 'N'.
void update_actions(Context& ctx, std::string_view switch_word) {
  std::string word(switch_word);
  // Folding makes "/as" equal to "/AS". The cast to unsigned char is needed because toupper is
  // undefined for negative values other than EOF.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  FollowUpActions& act = *ctx.follow_up;
  const std::size_t slash = word.find('/');
  if (slash != std::string::npos) {
    // The length test lets a short word count as "no" for the places it lacks: "/Y" only
    // announces.
    auto yes_at = [&](std::size_t n) { return slash + n < word.size() && word[slash + n] == 'Y'; };
    if (yes_at(1)) act.announce(ctx);
    if (yes_at(2)) act.notify(ctx);
    if (yes_at(3)) act.forward(ctx);
    if (yes_at(4)) act.submit_rules(ctx);
  }
  auto has = [&](char c) { return word.find(c) != std::string::npos; };
  if (has('A')) act.announce(ctx);
  if (has('N')) act.notify(ctx);
  if (has('S')) act.forward(ctx);
  if (has('R') && !ctx.current_echo.RuleFile.empty()) act.submit_rules(ctx);
}

// An echo without a rule file makes the last link of the chain true without asking, so that case
// does not look like an ended run.
MaybeEnd ask_update_actions(Context& ctx) {
  FollowUpActions& act = *ctx.follow_up;
  std::optional<FatalEnd> ended;
  (void)(ask_then(ctx, "\nAnnounce the update (Y/n)?", [&] { act.announce(ctx); }, ended) &&
         ask_then(ctx, "\nNotify the moderator (Y/n)?", [&] { act.notify(ctx); }, ended) &&
         ask_then(ctx, "\nForward this submission (Y/n)?", [&] { act.forward(ctx); }, ended) &&
         (ctx.current_echo.RuleFile.empty() ||
          ask_then(ctx, "\nSend rule update (Y/n)?", [&] { act.submit_rules(ctx); }, ended)));
  if (ended) return std::move(*ended);
  return Done{};
}

OrEnd<int> activate_echo(Context& ctx, std::string_view wanted) {
  if (find_echo(ctx, given_tag(wanted)) != 0) return 1;
  ECHO& e = ctx.current_echo;
  e.ActiveStatus = kStatusActive;  // the update date is not changed
  // Warnings are cleared along with the new status, as in refresh_current and merge_update, so
  // none from before carry over.
  e.space.WarnCount = 0;
  if (rewrite_current(ctx) != 0) return database_write_end(ctx);
  const std::string tag = e.areatag.str();
  ctx.screen.print("\nActivating area %s", tag.c_str());
  log_activity(ctx, "Activating area %s", tag.c_str());
  MaybeEnd noted = record_history(ctx, "activated");
  if (noted.ended()) return std::move(noted).end();
  MaybeEnd asked = ask_update_actions(ctx);
  if (asked.ended()) return std::move(asked).end();
  return 0;
}

}  // namespace vellomar
