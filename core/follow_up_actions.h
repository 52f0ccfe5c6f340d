#pragma once
// What may follow a change of an echo: announcing it, notifying its moderator, forwarding
// the entry to the outside list keeper and submitting its rule file. Each acts on the
// current echo.
namespace vellomar {

struct Context;

class FollowUpActions {
 public:
  virtual ~FollowUpActions() = default;
  virtual void announce(Context& ctx) = 0;
  virtual void notify(Context& ctx) = 0;
  virtual void forward(Context& ctx) = 0;
  virtual void submit_rules(Context& ctx) = 0;
};

// Says on the console that the action is not available yet (the netmail side is not built).
FollowUpActions& placeholder_follow_up_actions();

}  // namespace vellomar
