#pragma once
// The follow-up actions as mail: announcing the current echo, notifying its moderators and
// forwarding its listing, for the questions of DROP, UPDATE and ACTIVATE and for the
// submissions MSGS applies, and submitting the current echo's rule file.
//
// A command that may send mail installs one FollowUpMail as ctx.follow_up for its run
// (ScopedFollowUpMail) and gives its netmail state to the operations it calls, so every
// message of the command is numbered from the one counter. The counters are taken from the
// mail folders the first time a message is about to be written.
//
// Inside MSGS the run's own writer state and the message state are handed in: then
// announce_echo words its subject from the new-echo and deletion flags, a deletion is
// announced through announce (its own console line), notify writes to all moderators
// ("Echo update notification", "Echo deletion notification") and forward passes on the
// submission's new password.
#include <optional>
#include <string>
#include <string_view>

#include "core/follow_up_actions.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "output/netmail_writer.h"
#include "platform/fatal_end.h"

namespace vellomar {

struct Context;

// The message state fields of the submission being processed (owned by the MSGS run).
struct SubmissionFlags {
  const bool& new_echo;
  const bool& deletion;
  const std::string& new_password;
};

class FollowUpMail final : public FollowUpActions {
 public:
  FollowUpMail() = default;
  // MSGS: the run's writer state (already counted) and the message state's flags.
  FollowUpMail(NetmailState& run_state, const SubmissionFlags& flags) : shared_(&run_state), flags_(flags) {}

  void announce(Context& ctx) override;
  void notify(Context& ctx) override;
  void forward(Context& ctx) override;
  void submit_rules(Context& ctx) override;

  // The writer state every message of the command uses; counted on first use.
  NetmailState& netmail(Context& ctx);
  // An end of the run met inside an action (a group file of another version): the command
  // returns it once the operation that asked for the action is back.
  std::optional<FatalEnd> take_end();
  // Such an end is waiting: nothing more of the operation should go out.
  bool ending() const { return end_.has_value(); }

 private:
  void keep(MaybeEnd r);
  NetmailState* shared_ = nullptr;
  std::optional<SubmissionFlags> flags_;
  std::optional<FatalEnd> end_;
};

// Installs a FollowUpMail for the life of the object and puts the previous actions back.
class ScopedFollowUpMail {
 public:
  explicit ScopedFollowUpMail(Context& ctx);
  // MSGS: the run's writer state and the message state's flags.
  ScopedFollowUpMail(Context& ctx, NetmailState& run_state, const SubmissionFlags& flags);
  ~ScopedFollowUpMail();
  ScopedFollowUpMail(const ScopedFollowUpMail&) = delete;
  ScopedFollowUpMail& operator=(const ScopedFollowUpMail&) = delete;
  FollowUpMail& mail() { return mail_; }
  const FollowUpMail& mail() const { return mail_; }
  NetmailState& netmail() { return mail_.netmail(ctx_); }
  // `result`, unless an action ended the run meanwhile.
  OrEnd<int> finish(OrEnd<int> result);

 private:
  Context& ctx_;
  FollowUpActions* previous_;
  FollowUpMail mail_;
};

// MSGS's forwarding switch after an applied submission: forwarding is wanted when "Forward
// submissions" is set and the submission did not come from OtherListKeeper's own node (same
// net and same node). Any other node is forwarded to, including one that shares only the
// net or only the node number: the outside keeper must not miss a listing because its
// sender happens to share a number with it.
bool forward_wanted(const CFG& cfg, const NODE& messenger);

}  // namespace vellomar
