/*
 * Carries out the follow-up actions by calling the announcing, notifying, forwarding and
 * rule-sending code with one writer state. The actions return nothing, so an end of the run met in
 * announcing, forwarding or rule sending is stored, and while it waits further actions do nothing.
 * The command collects it afterwards through finish or take_end.
 */
#include "netmail/follow_up_mail.h"

#include "core/context.h"
#include "netmail/announcements.h"
#include "netmail/forwarding.h"
#include "netmail/notifications.h"
#include "netmail/rule_files.h"

namespace vellomar {

NetmailState& FollowUpMail::netmail(Context& ctx) {
  if (shared_ != nullptr) return *shared_;
  return run_netmail(ctx);
}

void FollowUpMail::keep(MaybeEnd r) {
  // The first end is the one reported; a later one is dropped.
  if (r.ended() && !end_) end_.emplace(std::move(r).end());
}

std::optional<FatalEnd> FollowUpMail::take_end() {
  std::optional<FatalEnd> e = std::move(end_);
  // A moved-from optional still holds a value, so without this reset ending() would stay true.
  end_.reset();
  return e;
}

void FollowUpMail::announce(Context& ctx) {
  if (end_) return;  // the run is ending: nothing more goes out
  AnnouncementWords words;
  // The flags are references into the run's message state, so each call sees the values of the
  // message in hand.
  if (flags_) {
    words.new_echo = flags_->new_echo;
    words.deletion = flags_->deletion;
  }
  // A processed deletion is announced as ANNOUNCE with the tag does it; additions and
  // updates go straight to the announcement.
  OrEnd<int> r = words.deletion ? vellomar::announce(ctx, netmail(ctx), ctx.current_echo.areatag.view(), words)
                                : announce_echo(ctx, netmail(ctx), words);
  if (r.ended()) keep(std::move(r).end());
}

void FollowUpMail::notify(Context& ctx) {
  if (end_) return;
  if (!flags_) {
    (void)notify_current(ctx, netmail(ctx));
    return;
  }
  // apply_submission has shown and logged its own line for this notification.
  load_hdrftr(ctx.fs, netmail(ctx), "NOTIFY");
  (void)notify_moderators(ctx, netmail(ctx),
                          flags_->deletion ? "Echo deletion notification" : "Echo update notification");
}

void FollowUpMail::forward(Context& ctx) {
  if (end_) return;
  const std::string_view password = flags_ ? std::string_view(flags_->new_password) : std::string_view();
  OrEnd<int> r = submit_echo(ctx, netmail(ctx), SubmitWords{}, password);
  // Only an end is kept; codes 1 and 3 are dropped, failed file writes being counted already in
  // the writer state.
  if (r.ended()) keep(std::move(r).end());
}

void FollowUpMail::submit_rules(Context& ctx) {
  if (end_) return;
  const std::string_view password = flags_ ? std::string_view(flags_->new_password) : std::string_view();
  OrEnd<int> r = send_rules(ctx, netmail(ctx), RuleRecipientWords{}, password);
  if (r.ended()) keep(std::move(r).end());
}

ScopedFollowUpMail::ScopedFollowUpMail(Context& ctx) : ctx_(ctx), previous_(ctx.follow_up) { ctx.follow_up = &mail_; }

ScopedFollowUpMail::ScopedFollowUpMail(Context& ctx, NetmailState& run_state, const SubmissionFlags& flags)
    : ctx_(ctx), previous_(ctx.follow_up), mail_(run_state, flags) {
  ctx.follow_up = &mail_;
}

// Scopes may nest, and must end in reverse order for the right actions to come back.
ScopedFollowUpMail::~ScopedFollowUpMail() { ctx_.follow_up = previous_; }

OrEnd<int> ScopedFollowUpMail::finish(OrEnd<int> result) {
  // A stored end outranks the operation's own result, even a 0.
  if (std::optional<FatalEnd> end = mail_.take_end()) return std::move(*end);
  return result;
}

bool forward_wanted(const CFG& cfg, const NODE& messenger) {
  if (!(cfg.defbit & kDefForward)) return false;
  // With OtherListKeeper at 234/5, mail from 234/5 is not forwarded, while 234/6 and 235/5 are.
  const NODE& other = cfg.OtherListKeeper;
  return !(messenger.net == other.net && messenger.node == other.node);
}

}  // namespace vellomar
