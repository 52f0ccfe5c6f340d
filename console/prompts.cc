#include "console/prompts.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "core/context.h"
#include "shell/exit.h"
#include "core/logs.h"

namespace vellomar {
namespace {

constexpr auto kPauseLimit = std::chrono::minutes(5);
constexpr auto kPausePoll = std::chrono::milliseconds(1000);
constexpr const char* kTimeoutText = "Timeout... No keyboard activity for interactive option.";

[[noreturn]] void keyboard_timeout(Context& ctx) {
  ctx.screen.put_error(kTimeoutText);
  log_activity(ctx, "%s", kTimeoutText);
  end_program(ctx, 9);
}

void drain_typeahead(Context& ctx) {
  while (ctx.terminal.key_waiting()) {
    if (ctx.terminal.read_key() == kEndOfInput) break;
  }
}

}  // namespace

int key_index(char c, std::string_view text) {
  if (c == '\0') return static_cast<int>(text.size());
  const std::size_t at = text.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

int read_dos_key(Context& ctx, int& scan) {
  scan = 0;
  const int key = ctx.terminal.read_key();
  if (key == 0) {
    scan = ctx.terminal.read_key();
    if (scan == kEndOfInput) return kEndOfInput;
  }
  return key;
}

int prompt_keys(Context& ctx, std::string_view question, std::string_view keys) {
  ctx.screen.put(question);
  ctx.screen.put(" ");
  ctx.screen.flush();
  for (;;) {
    int scan = 0;
    int key = read_dos_key(ctx, scan);
    if (key == kEndOfInput) {
      if (key_index('\r', keys) < 0) keyboard_timeout(ctx);
      key = '\r';
    }
    if (key == 0 || key == 27) continue;  // extended keys and Esc are not answers
    const char c = static_cast<char>(std::toupper(key));
    if (c == '|') continue;
    const std::size_t at = keys.rfind(c);
    if (at == std::string_view::npos) continue;
    ctx.screen.put_char(c == '\r' ? ' ' : c);
    ctx.screen.flush();
    return static_cast<int>(at) + 1;
  }
}

int any_key_pause(Context& ctx) {
  if (ctx.input.pause_key_seen) return 1;
  ctx.screen.put("\n - any key - ");
  ctx.screen.flush();
  for (;;) {
    // A key typed ahead wins even when the 5 minutes are already over.
    int key = kNoKey;
    if (ctx.terminal.key_waiting()) {
      key = ctx.terminal.read_key();
    } else if (ctx.terminal.input_ended()) {
      return 0;
    } else {
      const auto elapsed = ctx.clock.since_start();
      if (elapsed >= kPauseLimit) keyboard_timeout(ctx);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kPauseLimit - elapsed);
      key = ctx.terminal.read_key(std::min(left, kPausePoll));
    }
    if (key == kNoKey) continue;
    if (key == kEndOfInput) return 0;
    drain_typeahead(ctx);
    ctx.input.pause_key_seen = true;
    return 0;
  }
}

int wait_for_key(Context& ctx, bool* extended) {
  int scan = 0;
  const int key = read_dos_key(ctx, scan);
  if (extended != nullptr) *extended = key == 0;
  if (key == kEndOfInput) return kEndOfInput;
  drain_typeahead(ctx);
  return key == 0 ? scan : key;
}

std::string read_line(Context& ctx, std::size_t max_length) {
  std::string line;
  ctx.screen.flush();
  for (;;) {
    int scan = 0;
    const int key = read_dos_key(ctx, scan);
    if (key == kEndOfInput || key == '\r' || key == '\n') break;
    if (key == 0 || key == 27) continue;
    if (key == 8 || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        ctx.screen.put("\b \b");
        ctx.screen.flush();
      }
      continue;
    }
    if (key < 32 || line.size() >= max_length) continue;
    line += static_cast<char>(key);
    ctx.screen.put_char(static_cast<char>(key));
    ctx.screen.flush();
  }
  return line;
}

}  // namespace vellomar
