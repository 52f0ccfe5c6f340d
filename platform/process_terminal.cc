// The console of the process: standard output and error, and the keyboard on standard input.
#include <poll.h>
#include <signal.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/terminal.h"
#include "platform/terminal_text.h"
#include "platform/write_behind.h"

namespace vellomar {

namespace {

// How long the rest of a key sequence may take after its first byte; a lone Esc is
// delivered once this has passed.
constexpr int kSequenceWaitMs = 40;
constexpr std::size_t kOutputBufferLimit = 16384;
// Output to a file or pipe goes out in larger writes than the 16 KiB of a terminal.
constexpr std::size_t kRedirectedBufferLimit = kLargestRedirectedWrite;
// The signals that end the program by default and may reach it while the keyboard is raw;
// SIGPIPE ends "vellomar LIST | head" once head has read enough.
constexpr int kRestoredSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kRestoredSignals / sizeof kRestoredSignals[0];

class ProcessTerminal;

// The exit and signal handlers run outside any object, so the keyboard's saved mode lives here.
struct termios g_saved_mode;
struct termios g_raw_mode;
volatile sig_atomic_t g_raw_active = 0;
volatile sig_atomic_t g_raw_wanted = 0;  // raw mode to enter again when the shell resumes us
ProcessTerminal* g_terminal = nullptr;
bool g_exit_handler_installed = false;

void restore_keyboard() {  // async-signal-safe
  if (g_raw_active) {
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_mode);
    g_raw_active = 0;
  }
}

void restore_and_reraise(int signal_number) {
  restore_keyboard();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // delivered once this handler returns
}

void stop_for_shell(int signal_number);

// Back in the foreground after a stop: raw keys again, and ready for the next stop.
void resume_from_shell(int) {
  const int saved_errno = errno;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = stop_for_shell;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTSTP, &action, nullptr);
  if (g_raw_wanted && ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw_mode) == 0) g_raw_active = 1;
  errno = saved_errno;
}

// A stop (Ctrl-Z outside the editors, or SIGTSTP from outside): the keyboard as the shell
// wants it and the colours reset, then the default stop.
void stop_for_shell(int signal_number) {
  const int saved_errno = errno;
  const bool was_raw = g_raw_active != 0;
  restore_keyboard();
  if (was_raw) (void)::write(STDOUT_FILENO, "\x1b[0m", 4);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);  // stops once this handler returns
  errno = saved_errno;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody to show it to
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// `first`, then `second`, in as few writes as the system takes them in.
void write_all(int fd, std::string_view first, std::string_view second) {
  while (!first.empty()) {
    iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                       {const_cast<char*>(second.data()), second.size()}};
    const ssize_t n = ::writev(fd, pieces, 2);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nobody to show it to
    const auto written = static_cast<std::size_t>(n);
    if (written < first.size()) {
      first.remove_prefix(written);
      continue;
    }
    second.remove_prefix(written - first.size());
    first = {};
  }
  write_all(fd, second);
}

// Standard output's buffers on their way to a file or pipe (see Terminal::hand_over).
class BehindStandardOutput final : public BehindWrites {
 private:
  // Nobody is told of a failed write to standard output, and the next one is tried again.
  Status write_out(std::string_view text) override {
    write_all(STDOUT_FILENO, text);
    return Status();
  }
};

bool locale_is_utf8() {
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string v(value);
    for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return v.find("utf-8") != std::string::npos || v.find("utf8") != std::string::npos;
  }
  return false;
}

class ProcessTerminal final : public Terminal {
 public:
  ProcessTerminal() {
    const char* term = std::getenv("TERM");
    const bool stdout_tty = ::isatty(STDOUT_FILENO) == 1;
    stdout_tty_ = stdout_tty;
    output_is_terminal_ = stdout_tty && term != nullptr && std::strcmp(term, "dumb") != 0;
    // A tty shows characters in its locale's encoding even when TERM says it cannot move
    // the cursor, so the translation follows the tty and the locale only.
    utf8_ = locale_is_utf8();
    charset_ = !stdout_tty ? TerminalCharset::kBytes : utf8_ ? TerminalCharset::kUtf8 : TerminalCharset::kAscii;
    keyboard_is_terminal_ = ::isatty(STDIN_FILENO) == 1;
    if (keyboard_is_terminal_ && ::tcgetattr(STDIN_FILENO, &g_saved_mode) == 0) {
      can_be_raw_ = true;
      install_signal_handlers();
      enter_raw_mode();
    }
    g_terminal = this;
    if (!g_exit_handler_installed) {
      std::atexit(at_exit);
      g_exit_handler_installed = true;
    }
  }

  ~ProcessTerminal() override {
    flush();
    restore_keyboard();
    if (can_be_raw_) {
      for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kRestoredSignals[i], &old_actions_[i], nullptr);
      ::sigaction(SIGTSTP, &old_stop_action_, nullptr);
      ::sigaction(SIGCONT, &old_continue_action_, nullptr);
      g_raw_wanted = 0;
    }
    if (g_terminal == this) g_terminal = nullptr;
  }

  ProcessTerminal(const ProcessTerminal&) = delete;
  ProcessTerminal& operator=(const ProcessTerminal&) = delete;

  bool output_is_terminal() const override { return output_is_terminal_; }
  bool keyboard_is_terminal() const override { return keyboard_is_terminal_; }

  void write(std::string_view bytes) override {
    const std::size_t limit = stdout_tty_ ? kOutputBufferLimit : kRedirectedBufferLimit;
    if (charset_ != TerminalCharset::kBytes) {
      out_.append(terminal_text(bytes, charset_));
    } else if (out_.size() + bytes.size() >= limit) {
      // What fills the buffer goes out from where it is, behind what waits, without a copy.
      (void)behind_.wait();
      write_all(STDOUT_FILENO, out_, bytes);
      out_.clear();
      return;
    } else {
      out_.append(bytes);
    }
    if (out_.size() >= limit) flush();
  }

  void write_control(std::string_view bytes) override {
    out_.append(bytes);
    if (out_.size() >= kOutputBufferLimit) flush();
  }

  void set_editor_keys(bool on) override { editor_keys_ = on; }
  int break_code() const override { return break_code_; }

  void write_error(std::string_view bytes) override {
    flush();  // keeps the order of both outputs when they share a screen
    write_all(STDERR_FILENO, bytes);
  }

  // A listing's batches into a file or pipe go out behind, after whatever waits here.
  bool hand_over(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) override {
    if (stdout_tty_) return false;
    if (!out_.empty()) flush();  // only what waits here has to be written first
    if (!behind_.hand_off(buffer, length, size)) write_all(STDOUT_FILENO, std::string_view(buffer.get(), length));
    return true;
  }

  void flush() override {
    (void)behind_.wait();
    if (out_.empty()) return;
    write_all(STDOUT_FILENO, out_);
    out_.clear();
  }

  bool key_waiting() override {
    // Someone at a terminal sees what came before the question; a pipe or file gets the
    // same bytes in large writes instead of one per call (listings ask once per record).
    if (output_is_terminal_) flush();
    for (;;) {
      if (!keys_.empty()) return true;
      if (!pending_.empty()) {
        if (!keyboard_is_terminal_) return true;
        const DecodedKey d = decode_key(pending_, !end_of_input_);
        if (d.kind == DecodedKey::Kind::kNeedMore) return true;  // the rest is on its way
        take(d);
        continue;
      }
      if (end_of_input_ || fill(0) != Fill::kGot) return false;
    }
  }

  int read_key(std::chrono::milliseconds timeout) override {
    return next_key(std::chrono::steady_clock::now() + timeout);
  }

  int read_key() override { return next_key(std::nullopt); }

  bool input_ended() const override { return end_of_input_ && keys_.empty() && pending_.empty(); }

  void suspend() override {
    flush();
    g_raw_wanted = 0;
    restore_keyboard();
  }

  void resume() override {
    if (can_be_raw_) enter_raw_mode();
  }

  static void at_exit() {
    if (g_terminal != nullptr) g_terminal->flush();
    restore_keyboard();
  }

 private:
  enum class Fill { kGot, kTimeout, kEnd };

  void enter_raw_mode() {
    struct termios raw = g_saved_mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // OPOST stays on: our texts end lines with "\n" alone.
    g_raw_mode = raw;
    g_raw_wanted = 1;
    if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) g_raw_active = 1;
  }

  void install_signal_handlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kRestoredSignals[i], &action, &old_actions_[i]);
    action.sa_handler = stop_for_shell;
    ::sigaction(SIGTSTP, &action, &old_stop_action_);
    action.sa_handler = resume_from_shell;
    ::sigaction(SIGCONT, &action, &old_continue_action_);
  }

  // Waits up to `timeout_ms` (-1: as long as it takes) and adds what arrived to pending_.
  // From a pipe one byte at a time, so that a child process started later still finds the
  // keys meant for it.
  Fill fill(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      struct pollfd p = {STDIN_FILENO, POLLIN, 0};
      const int r = ::poll(&p, 1, timeout_ms);
      if (r < 0 && errno == EINTR) {
        if (timeout_ms > 0) timeout_ms = remaining_ms(deadline);
        continue;
      }
      if (r == 0) return Fill::kTimeout;
      if (r < 0 || (p.revents & POLLNVAL) != 0) return ended();
      char buffer[64];
      const ssize_t n = ::read(STDIN_FILENO, buffer, keyboard_is_terminal_ ? sizeof buffer : 1);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return ended();  // closed pipe, end of file, or a hung-up terminal (EIO)
      pending_.append(buffer, static_cast<std::size_t>(n));
      return Fill::kGot;
    }
  }

  Fill ended() {
    end_of_input_ = true;
    return Fill::kEnd;
  }

  static int remaining_ms(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }

  void take(const DecodedKey& d) {
    pending_.erase(0, d.consumed > 0 ? d.consumed : 1);
    if (d.keys.size() == 1 && take_break_key(d.keys[0])) return;
    keys_.insert(keys_.end(), d.keys.begin(), d.keys.end());
  }

  // The keys that act on the program itself rather than on what it asks. True when `key`
  // was one of them and is used up.
  bool take_break_key(int key) {
    if (key == kCtrlBackslash || (key == kCtrlC && !editor_keys_)) {
      // A break: nothing more is read, so every wait returns and the run ends.
      break_code_ = key == kCtrlC ? kBreakCode : kQuitCode;
      keys_.clear();
      pending_.clear();
      end_of_input_ = true;
      return true;
    }
    if (key == kCtrlZ && !editor_keys_) {
      flush();
      // The whole job stops, as the terminal's own suspend key would stop it; the handler
      // restores the keyboard and the return puts it back into raw mode.
      ::kill(0, SIGTSTP);
      return true;
    }
    return false;
  }

  int next_key(std::optional<std::chrono::steady_clock::time_point> deadline) {
    flush();
    for (;;) {
      if (!keys_.empty()) {
        const int key = keys_.front();
        keys_.pop_front();
        return key;
      }
      if (!pending_.empty()) {
        if (!keyboard_is_terminal_) {
          const auto key = static_cast<unsigned char>(pending_.front());
          pending_.erase(0, 1);
          return key;
        }
        DecodedKey d = decode_key(pending_, !end_of_input_);
        if (d.kind == DecodedKey::Kind::kNeedMore) {
          // A sequence has begun: its rest comes within moments or not at all.
          if (fill(kSequenceWaitMs) == Fill::kGot) continue;
          d = decode_key(pending_, false);
        }
        take(d);
        continue;
      }
      if (end_of_input_) return kEndOfInput;
      if (fill(deadline ? remaining_ms(*deadline) : -1) == Fill::kTimeout) return kNoKey;
    }
  }

  bool output_is_terminal_ = false;
  bool stdout_tty_ = false;  // standard output is a tty, whatever TERM says
  bool utf8_ = false;
  TerminalCharset charset_ = TerminalCharset::kBytes;
  bool editor_keys_ = false;
  int break_code_ = 0;
  struct sigaction old_stop_action_ = {};
  struct sigaction old_continue_action_ = {};
  bool keyboard_is_terminal_ = false;
  bool can_be_raw_ = false;
  struct sigaction old_actions_[kSignalCount] = {};
  std::string out_;
  BehindStandardOutput behind_;  // written before anything after it
  std::string pending_;  // keyboard bytes not yet turned into keys
  std::deque<int> keys_;  // keys decoded but not yet read (the scan code after a 0)
  bool end_of_input_ = false;
};

}  // namespace

std::unique_ptr<Terminal> make_process_terminal() { return std::make_unique<ProcessTerminal>(); }

}  // namespace vellomar
