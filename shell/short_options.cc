/*
 * Turns words such as "-gw" into single-letter options and runs them. One scanner walks the words
 * and hands each option to a callback; the two functions built on it differ only in that callback,
 * one collecting the options and the other running each at once. Running happens in the middle of
 * the scan, so the output of an early option comes before the diagnostics for a later bad letter.
 * A fatal end travels back as a value and stops the scan.
 */
#include "shell/short_options.h"

#include <cctype>
#include <functional>
#include <string_view>

#include "console/prompts.h"
#include "core/database.h"
#include "core/text_stream.h"
#include "core/updates.h"
#include "editing/add_dialogue.h"
#include "editing/edit_screen.h"
#include "housekeeping/database_sort.h"
#include "housekeeping/weed_and_burn.h"
#include "netmail/announcements.h"
#include "netmail/notifications.h"
#include "publish/echolist_publishing.h"
#include "publish/entry_formats.h"
#include "publish/list_selection.h"
#include "shell/commands.h"
#include "shell/list_import_commands.h"
#include "core/context.h"
#include "shell/command_line.h"
#include "shell/usage.h"

namespace vellomar {
namespace {

// A colon marks the letter before it as taking an argument: d, f and n.
constexpr std::string_view kOptionLetters = "abcd:ef:gilmn:pswz?";

// 0 not an option letter, 1 a plain option, 2 one that takes an argument.
int option_kind(char letter) {
  // The colon is in the table too; without this test "-:" would pass as a plain option.
  if (letter == ':') return 0;
  const std::size_t at = kOptionLetters.find(letter);
  if (at == std::string_view::npos) return 0;
  // For 'd' at index 3 the colon at 4 gives 2. The bound matters for '?', the last letter, which
  // has nothing after it to look at.
  return (at + 1 < kOptionLetters.size() && kOptionLetters[at + 1] == ':') ? 2 : 1;
}

// The options whose part of the program is not built yet, by the name the notice gives it.
struct UnbuiltOption {
  char letter;
  const char* name;
};
constexpr UnbuiltOption kUnbuiltOptions[] = {
    {'c', "The configuration editor (-c)"},
};

// An option's result is not passed on; only the end of the run is.
MaybeEnd ended_or_done(OrEnd<int> result) {
  if (result.ended()) return std::move(result).end();
  return Done{};
}

MaybeEnd run_option(Context& ctx, const CommandLine& args, const ParsedOption& option) {
  log_activity(ctx, "Executing command line options %c%s", option.letter, option.argument.c_str());
  // Looked up ahead of the switch, which therefore has no case for 'c'. The scan goes on after the
  // notice.
  for (const UnbuiltOption& row : kUnbuiltOptions) {
    if (row.letter != option.letter) continue;
    command_not_available(ctx, row.name);
    return Done{};
  }
  ScreenStream out(ctx.screen);
  switch (option.letter) {
    case '?': show_short_usage(ctx); break;
    case 'a': return ended_or_done(run_add(ctx, ""));
    // failure_ends_run has to be the inner call: ended_or_done drops the number, so a failure code
    // not yet turned into an end would be lost here.
    case 'b': return ended_or_done(failure_ends_run(burn_deleted(ctx, "")));
    case 'd': return ended_or_done(run_drop(ctx, std::string_view(option.argument)));
    case 'e': return ended_or_done(run_edit(ctx, std::nullopt, KeyPause::kTimed));
    case 'f':
      // 0 means found. short_entry is given no tag, so it depends on this call having come first.
      if (find_echo(ctx, option.argument) == 0) {
        short_entry(ctx, out);
      } else {
        ctx.screen.print("Can't find area %s\n", option.argument.c_str());
      }
      break;
    case 'g': return ended_or_done(failure_ends_run(sort_database(ctx, "")));
    case 'i': return ended_or_done(run_convert_command(ctx, args));
    case 'l': return ended_or_done(run_list(ctx, "LONG", "", "", KeyPause::kTimed));
    case 'm': return ended_or_done(run_msgs(ctx, std::nullopt));
    case 'n': return ended_or_done(run_notify(ctx, std::string_view(option.argument), std::nullopt));
    case 'p': {
      // Each list reports its own failure; one that cannot be written does not keep the
      // other from being published.
      const int uplink = publish_uplink(ctx);
      const int echolist = publish_echolist(ctx, ctx.netmail);
      // With codes 2 and 3 the result is 2; with 0 and 3 it is 3.
      return ended_or_done(failure_ends_run(uplink != 0 ? uplink : echolist));
    }
    case 's': return ended_or_done(run_list(ctx, "SHORT", "", ""));
    case 'w': return ended_or_done(failure_ends_run(weed_outdated(ctx)));
    // From the command line no tag is asked for, so nothing is found to announce.
    case 'z': return ended_or_done(run_announce(ctx, std::nullopt));
    default: break;
  }
  return Done{};
}

}  // namespace

// Plain letters may share a word, and an argument letter uses up the rest of it: "-gwdABC" gives
// g, w, then d with "ABC". Letters are folded to lower case, arguments keep theirs.
void scan_short_options(Context& ctx, const CommandLine& args, const std::function<bool(const ParsedOption&)>& take) {
  const std::string program(args.program());
  int word = 1;
  while (word < args.argc && word < kParmSlots) {
    const std::string_view text = args.slot(word);
    if (text.size() < 2 || text[0] != '-') break;  // not an option, or a lone "-"
    if (text == "--") break;
    // Moved on before the letters are read, so that `word` already names the slot a separate
    // argument would come from.
    ++word;
    for (std::size_t i = 1; i < text.size(); ++i) {
      // tolower is undefined for negative values, which a plain char above 127 can be.
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      const int kind = option_kind(letter);
      if (kind == 0) {
        ctx.screen.put_error(program + ": illegal option -- " + std::string(1, text[i]) + "\n");
        if (i + 1 == text.size()) return;  // the last letter of its word ends the scan
        if (!take(ParsedOption{'?', ""})) return;
        continue;
      }
      if (kind == 1) {
        if (!take(ParsedOption{letter, ""})) return;
        continue;
      }
      bool go_on = true;
      if (i + 1 < text.size()) {
        go_on = take(ParsedOption{letter, std::string(text.substr(i + 1))});
      } else if (word < args.argc && word < kParmSlots) {
        // The next word is taken whatever it starts with: "-d -g" gives d the argument "-g".
        go_on = take(ParsedOption{letter, std::string(args.slot(word))});
        ++word;
      } else {
        ctx.screen.put_error(program + ": options requires an argument -- " + std::string(1, text[i]) + "\n");
        go_on = take(ParsedOption{'?', ""});
      }
      if (!go_on) return;
      // The rest of this word, if there was any, was the argument and must not be read as letters.
      break;
    }
  }
}

std::vector<ParsedOption> scan_short_options(Context& ctx, const CommandLine& args) {
  std::vector<ParsedOption> options;
  scan_short_options(ctx, args, [&options](const ParsedOption& option) {
    options.push_back(option);
    return true;
  });
  return options;
}

MaybeEnd run_short_options(Context& ctx, const CommandLine& args) {
  std::optional<FatalEnd> ended;
  // The callback returns false once an end is stored, so in "-gw" an end from g keeps w from
  // running.
  scan_short_options(ctx, args, [&ctx, &args, &ended](const ParsedOption& option) {
    MaybeEnd ran = run_option(ctx, args, option);
    if (ran.ended()) ended.emplace(std::move(ran).end());
    return !ended;
  });
  if (ended) return std::move(*ended);
  return Done{};
}

}  // namespace vellomar
