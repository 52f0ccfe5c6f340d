#include "shell/list_import_commands.h"

#include <optional>
#include <string>

#include "core/context.h"
#include "core/logs.h"
#include "editing/edit_screen.h"
#include "imports/list_imports.h"
#include "platform/path.h"
#include "publish/entry_formats.h"
#include "shell/command_line.h"
#include "shell/commands.h"

namespace vellomar {
namespace {

// Exit codes of an import that could not finish: the list not read to its end, or
// CONVERTS.DAT not written (the console has said which).
constexpr int kImportReadFailedCode = 2, kImportOutputFailedCode = 3;

ImportIo import_io(Context& ctx, TextStream& out) {
  return ImportIo{ctx.fs, out, [&ctx](std::string_view m) {
                    const std::string text(m);
                    log_activity(ctx, "%s", text.c_str());
                  },
                  today(ctx), ctx.cfg.ListKeeper.zone, &ctx.terminal, &ctx.clock};
}

// Shows the entry in its long layout and asks what to do with it. An end of the run met at
// the question (the keyboard gone for good) stops the import and is handed back in `ended`.
EntryQuestion entry_question(Context& ctx, TextStream& out, std::optional<FatalEnd>& ended) {
  return [&ctx, &out, &ended](ECHO& entry) {
    ctx.current_echo = entry;
    (void)long_entry(ctx, out);
    OrEnd<int> answer = prompt_keys(ctx.screen, "\nSkip/Edit/Next/Quit? (s/e/N/q)", "SENQ\r");
    if (answer.ended()) {
      ended.emplace(std::move(answer).end());
      return EntryChoice::kQuit;
    }
    switch (answer.value()) {
      case 1: return EntryChoice::kSkip;
      case 2: {
        // The entry is no database record: the edit screen's saves change only the entry,
        // which is then taken as it was left.
        OrEnd<int> edited = edit_screen(ctx, EditMode::kEntry);
        if (edited.ended()) {
          ended.emplace(std::move(edited).end());
          return EntryChoice::kQuit;
        }
        entry = ctx.current_echo;
        return EntryChoice::kAccept;
      }
      case 4: return EntryChoice::kQuit;
      default: return EntryChoice::kAccept;
    }
  };
}

OrEnd<int> finish_import(const ImportOutcome& outcome, std::optional<FatalEnd>& ended) {
  if (ended) return std::move(*ended);
  switch (outcome.result) {
    case ImportResult::kDone: return 0;
    case ImportResult::kInputMissing: return FatalEnd(0);  // the run ends here, as it always did
    case ImportResult::kReadFailed: return FatalEnd(kImportReadFailedCode);
    case ImportResult::kOutputFailed: return FatalEnd(kImportOutputFailedCode);
  }
  return 0;
}

}  // namespace

OrEnd<int> run_elist_command(Context& ctx, const CommandLine& args) {
  const std::string_view word = args.slot(2);
  if (equal_ignoring_case(word, "INDEX") || equal_ignoring_case(word, "BROWSE")) {
    return command_not_available(ctx, "ELIST INDEX and ELIST BROWSE (the EList index and browser)");
  }
  ScreenStream out(ctx.screen);
  ImportIo io = import_io(ctx, out);
  std::optional<FatalEnd> ended;
  const bool quiet = elist_asks_nothing(args.joined());
  // "/N" in the place of the file name leaves the default name.
  const std::string_view file = equal_ignoring_case(word, "/N") ? std::string_view() : word;
  const ImportOutcome outcome = elist_import(io, ctx.elist_file, file, ctx.current_echo,
                                             quiet ? EntryQuestion{} : entry_question(ctx, out, ended));
  return finish_import(outcome, ended);
}

OrEnd<int> run_convert_command(Context& ctx, const CommandLine& args) {
  ScreenStream out(ctx.screen);
  ImportIo io = import_io(ctx, out);
  std::optional<FatalEnd> ended;
  const bool ask = ctx.switches.menu_mode && !old_list_asks_nothing(args.joined());
  const ImportOutcome outcome =
      old_list_import(io, ctx.elist_file, ctx.current_echo, ask ? entry_question(ctx, out, ended) : EntryQuestion{});
  return finish_import(outcome, ended);
}

}  // namespace vellomar
