#include "core/follow_up_actions.h"

#include "core/context.h"

namespace vellomar {
namespace {

// Announcing, notifying, forwarding and submitting rules travel by netmail and echomail,
// which this build does not write yet: say so instead of pretending.
class PlaceholderFollowUps final : public FollowUpActions {
 public:
  void announce(Context& ctx) override { say(ctx, "Announcing"); }
  void notify(Context& ctx) override { say(ctx, "Notifying the moderator"); }
  void forward(Context& ctx) override { say(ctx, "Forwarding to the outside list keeper"); }
  void submit_rules(Context& ctx) override { say(ctx, "Submitting the rule file"); }

 private:
  static void say(Context& ctx, const char* what) {
    ctx.screen.print("\n%s is not available yet (%s).", what, ctx.current_echo.areatag.str().c_str());
  }
};

}  // namespace

FollowUpActions& placeholder_follow_up_actions() {
  static PlaceholderFollowUps actions;
  return actions;
}

}  // namespace vellomar
