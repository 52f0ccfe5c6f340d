#include "shell/short_options.h"

#include <cctype>
#include <functional>
#include <string_view>

#include "console/prompts.h"
#include "core/database.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "publish/entry_formats.h"
#include "publish/list_selection.h"
#include "shell/commands.h"
#include "core/context.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

constexpr std::string_view kOptionLetters = "abcd:ef:gilmn:pswz?";

// 0 not an option letter, 1 a plain option, 2 one that takes an argument.
int option_kind(char letter) {
  if (letter == ':') return 0;
  const std::size_t at = kOptionLetters.find(letter);
  if (at == std::string_view::npos) return 0;
  return (at + 1 < kOptionLetters.size() && kOptionLetters[at + 1] == ':') ? 2 : 1;
}

void run_option(Context& ctx, const ParsedOption& option) {
  log_activity(ctx, "Executing command line options %c%s", option.letter, option.argument.c_str());
  ScreenStream out(ctx.screen);
  switch (option.letter) {
    case '?': show_short_usage(ctx); break;
    case 'a': command_not_available(ctx, "ADD (the add screen)"); break;
    case 'b': command_not_available(ctx, "The burn (-b)"); break;
    case 'c': command_not_available(ctx, "The configuration editor (-c)"); break;
    case 'd': drop_echo(ctx, option.argument); break;
    case 'e':
      if (find_echo(ctx, std::nullopt) == 0) {
        command_not_available(ctx, "EDIT (the edit screen)");
      } else {
        ctx.screen.put("Can't find area; get short list and retry\n");
      }
      any_key_pause(ctx);
      break;
    case 'f':
      if (find_echo(ctx, option.argument) == 0) {
        short_entry(ctx, out);
      } else {
        ctx.screen.print("Can't find area %s\n", option.argument.c_str());
      }
      break;
    case 'g': command_not_available(ctx, "SORT (-g)"); break;
    case 'i': command_not_available(ctx, "The old-list import (-i)"); break;
    case 'l':
      if (long_list(ctx, out) == 0) any_key_pause(ctx);
      break;
    case 'm': (void)run_msgs(ctx, std::nullopt); break;
    case 'n': command_not_available(ctx, "NOTIFY (-n)"); break;
    case 'p': command_not_available(ctx, "PUBLISH (-p)"); break;
    case 's': short_list(ctx, out); break;
    case 'w': command_not_available(ctx, "The weed run (-w)"); break;
    case 'z':
      // From the command line no tag is asked for, so nothing is found to announce.
      if (find_echo(ctx, std::nullopt) == 0) command_not_available(ctx, "ANNOUNCE (-z)");
      break;
    default: break;
  }
}

}  // namespace

void scan_short_options(Context& ctx, const std::function<void(const ParsedOption&)>& take) {
  const std::string program(ctx.args.program());
  int word = 1;
  while (word < ctx.args.argc && word < kParmSlots) {
    const std::string_view text = ctx.args.slot(word);
    if (text.size() < 2 || text[0] != '-') break;  // not an option, or a lone "-"
    if (text == "--") break;
    ++word;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      const int kind = option_kind(letter);
      if (kind == 0) {
        ctx.screen.put_error(program + ": illegal option -- " + std::string(1, text[i]) + "\n");
        if (i + 1 == text.size()) return;  // the last letter of its word ends the scan
        take(ParsedOption{'?', ""});
        continue;
      }
      if (kind == 1) {
        take(ParsedOption{letter, ""});
        continue;
      }
      if (i + 1 < text.size()) {
        take(ParsedOption{letter, std::string(text.substr(i + 1))});
      } else if (word < ctx.args.argc && word < kParmSlots) {
        take(ParsedOption{letter, std::string(ctx.args.slot(word))});
        ++word;
      } else {
        ctx.screen.put_error(program + ": options requires an argument -- " + std::string(1, text[i]) + "\n");
        take(ParsedOption{'?', ""});
      }
      break;
    }
  }
}

std::vector<ParsedOption> scan_short_options(Context& ctx) {
  std::vector<ParsedOption> options;
  scan_short_options(ctx, [&options](const ParsedOption& option) { options.push_back(option); });
  return options;
}

void run_short_options(Context& ctx) {
  // After a fatal end (-m with a database that cannot be written) no further option runs.
  scan_short_options(ctx, [&ctx](const ParsedOption& option) {
    if (ctx.args.end_code == 0) run_option(ctx, option);
  });
}

}  // namespace vellomar
