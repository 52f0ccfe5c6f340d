#include "editing/add_dialogue.h"

#include <cctype>
#include <string_view>

#include "console/prompts.h"
#include "core/context.h"
#include "core/database.h"
#include "core/updates.h"
#include "editing/edit_screen.h"
#include "platform/terminal.h"

namespace vellomar {
namespace {

constexpr int kLongDescriptionLines = 5;

// A whole line answered into a text field of N bytes: at most N - 1 characters are taken.
// The Enter that ends it shows as the line end it would be on a cooked keyboard.
template <std::size_t N>
void answer_into(Context& ctx, std::string_view question, FixedText<N>& field, std::size_t width = N - 1) {
  ctx.screen.put(question);
  field.assign(read_line(ctx.screen, width));
  ctx.screen.put("\n");
}

// The short description holds 70 characters, as the edit screen and the listings show it.
constexpr std::size_t kShortDescWidth = 70;

std::string answer_line(Context& ctx, std::string_view question, std::size_t limit) {
  ctx.screen.put(question);
  std::string line = read_line(ctx.screen, limit);
  ctx.screen.put("\n");
  return line;
}

void answer_address(Context& ctx, std::string_view question, NODE& n) {
  (void)parse_address(answer_line(ctx, question, 255), n, ctx.cfg.ListKeeper.zone);
}

// Leading blanks, then decimal digits up to the first other character, as a C scan reads them.
std::int32_t leading_number(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  std::uint32_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    n = n * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  return static_cast<std::int32_t>(n);
}

}  // namespace

std::string read_tag(Screen& screen) {
  screen.put(std::string(kTagPlaces, ' ') + std::string(kTagPlaces, '\b'));
  std::string tag;
  for (;;) {
    screen.flush();
    int scan = 0;
    const int key = read_dos_key(screen.terminal(), scan);
    if (key == kEndOfInput || key == '\r') break;
    if (key == 0) continue;
    if (key == '\b' || key == 127) {
      if (!tag.empty()) {
        tag.pop_back();
        screen.put("\b \b");
      }
      continue;
    }
    if (key == ' ' || key < 32) continue;
    if (tag.size() >= kTagPlaces) {
      screen.put("\a");
      continue;
    }
    const char c = static_cast<char>(std::toupper(key));
    tag.push_back(c);
    screen.put_char(c);
  }
  return tag;
}

OrEnd<int> add_interactive(Context& ctx) {
  ECHO& w = ctx.work_echo;
  w.clear();
  ctx.current_echo.clear();
  empty_keyboard(ctx);

  ctx.screen.put("\nEnter areatag    : ");
  w.areatag.assign(read_tag(ctx.screen));
  if (w.areatag.empty()) return 0;

  if (find_echo(ctx, w.areatag.view()) == 0) {
    ctx.screen.put("\nArea \"");
    ctx.screen.put(ctx.current_echo.areatag.view());
    ctx.screen.put("\" already exists");
    constexpr int kCancel = 2;  // the position of 'C' in "UC\n"
    OrEnd<int> answer = ctx.prompt->ask("\nUpdate/cancel (U/c)?", "UC\n");
    if (answer.ended()) return std::move(answer).end();
    if (answer.value() != kCancel) {
      OrEnd<int> edited = edit_screen(ctx);
      if (edited.ended()) return edited;
    }
    return 0;
  }

  answer_into(ctx, "\nEnter description: ", w.ShortDesc, kShortDescWidth);
  answer_into(ctx, "Enter Moderator  : ", w.Mod[0].name);
  answer_address(ctx, "ModAddr (z:n/n.n@s) : ", w.Mod[0]);
  answer_into(ctx, "Enter email  : ", w.Mod[0].email);
  answer_into(ctx, "Enter CoModerator: ", w.Mod[1].name);
  if (!w.Mod[1].name.empty()) {
    answer_address(ctx, "CoMod Addr(z:n/n.n@s): ", w.Mod[1]);
    answer_into(ctx, "Enter email  : ", w.Mod[1].email);
    answer_into(ctx, "Enter CoModerator: ", w.Mod[2].name);
    if (!w.Mod[2].name.empty()) {
      answer_address(ctx, "CoMod Addr(z:n/n.n@s): ", w.Mod[2]);
      answer_into(ctx, "Enter email  : ", w.Mod[2].email);
    }
  }

  ctx.screen.put("Long Description : \n");
  std::string description;
  for (int i = 0; i < kLongDescriptionLines; ++i) {
    const std::string line = answer_line(ctx, " > ", 255);
    if (line.empty()) break;
    description += line + " ";
  }
  w.LongDesc.assign(description);  // bounded by the field

  w.traffic = leading_number(answer_line(ctx, "Traffic (/mon)   : ", 255));
  answer_into(ctx, "\nOriginating Netw : ", w.OrigNetw);
  answer_into(ctx, "Distribution     : ", w.distribution);

  w.update = today(ctx);
  const NODE& keeper = ctx.cfg.ListKeeper;
  w.Msgr.name = keeper.name;
  w.Msgr.zone = keeper.zone;
  w.Msgr.net = keeper.net;
  w.Msgr.node = keeper.node;
  w.Msgr.point = keeper.point;
  w.Msgr.domain = keeper.domain;

  empty_keyboard(ctx);
  // A history entry that could not be written has been said by add_echo; the echo is in.
  if (const int added = add_echo(ctx); added != 0 && added != kHistoryNotWritten) {
    ctx.screen.put("\nError saving echo ");
    ctx.screen.put(w.areatag.view());
    ctx.screen.put("\n");
    log_activity(ctx, "Error saving echo %s", w.areatag.str().c_str());
    return 1;
  }

  constexpr int kNo = 2;  // the position of 'N' in "YN\n"
  OrEnd<int> view = ctx.prompt->ask("\nView/edit entry (Y/n)?", "YN\n");
  if (view.ended()) return std::move(view).end();
  if (view.value() != kNo) {
    OrEnd<int> edited = edit_screen(ctx);
    if (edited.ended()) return edited;
  }
  OrEnd<bool> notify = asked_yes(*ctx.prompt, "Notify the moderator (Y/n)?");
  if (notify.ended()) return std::move(notify).end();
  if (notify.value()) ctx.follow_up->notify(ctx);
  return 0;
}

}  // namespace vellomar
