// The process terminal works on the real standard input and output, so these tests put a
// pipe or a pseudo-terminal there for a moment. Nothing is asserted while they are in place
// (a failure message would vanish into the pipe); results are collected and checked after.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/text_files.h"

namespace vellomar {
namespace {

using testing::ScopedEnv;
using testing::file_bytes;

// Standard input and output taken over by other descriptors until restore().
class StdioSwap {
 public:
  StdioSwap(int in, int out) : saved_in_(::dup(0)), saved_out_(::dup(1)) {
    std::fflush(stdout);
    ::dup2(in, 0);
    ::dup2(out, 1);
  }
  ~StdioSwap() { restore(); }
  void restore() {
    if (saved_in_ < 0) return;
    ::dup2(saved_in_, 0);
    ::dup2(saved_out_, 1);
    ::close(saved_in_);
    ::close(saved_out_);
    saved_in_ = saved_out_ = -1;
  }

 private:
  int saved_in_, saved_out_;
};

// Everything readable on `fd` within a generous bound (the bytes are already on their way).
std::string drain(int fd) {
  std::string out;
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, out.empty() ? 2000 : 50) > 0) {
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void send(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
      slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  struct termios mode() const {
    struct termios t {};
    ::tcgetattr(slave, &t);
    return t;
  }
  bool is_raw() const {
    const struct termios t = mode();
    return (t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 && (t.c_iflag & (ICRNL | IXON)) == 0 &&
           (t.c_oflag & OPOST) != 0;
  }
  bool is_normal() const {
    const struct termios t = mode();
    return (t.c_lflag & ECHO) != 0 && (t.c_lflag & ICANON) != 0 && (t.c_lflag & ISIG) != 0 &&
           (t.c_iflag & ICRNL) != 0;
  }
  int master = -1, slave = -1;
};

TEST(ProcessTerminalOnPipes, EachByteIsAKeyAndOutputIsUnchanged) {
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  int keys[2], screen[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(screen), 0);
  send(keys[1], std::string("a\0H\x1b[A\xc3\xa9\r", 9));
  ::close(keys[1]);

  std::vector<int> got;
  bool terminal_output = true, ended_early = true, ended_late = false, waiting_at_end = true;
  int timed = 0;
  {
    StdioSwap swap(keys[0], screen[1]);
    auto terminal = make_process_terminal();
    terminal_output = terminal->output_is_terminal();
    terminal->write("\xC9\xCD box\n");
    ended_early = terminal->input_ended();
    for (int i = 0; i < 10; ++i) got.push_back(terminal->read_key());
    timed = terminal->read_key(std::chrono::milliseconds(0));
    ended_late = terminal->input_ended();
    waiting_at_end = terminal->key_waiting();
    terminal.reset();
    swap.restore();
  }
  ::close(keys[0]);
  ::close(screen[1]);
  const std::string shown = drain(screen[0]);
  ::close(screen[0]);

  EXPECT_FALSE(terminal_output);
  EXPECT_FALSE(ended_early);
  // No decoding from a pipe: the escape sequence and the UTF-8 bytes come as they are.
  const std::vector<int> expected = {'a', 0, 'H', 27, '[', 'A', 0xC3, 0xA9, '\r', kEndOfInput};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(timed, kEndOfInput);
  EXPECT_TRUE(ended_late);
  EXPECT_FALSE(waiting_at_end);  // a loop emptying the keyboard ends at the end of input
  EXPECT_EQ(shown, "\xC9\xCD box\n");
}

// Output into a file is gathered and sent in large writes; a piece that fills the buffer
// goes out behind what waits without being copied into it. Whatever the sizes, the file holds
// the pieces in their order.
TEST(ProcessTerminalIntoAFile, PiecesOfAnySizeArriveWholeAndInOrder) {
  constexpr std::size_t kLarge = 512 * 1024;  // the size of the terminal's writes to a file
  const std::vector<std::vector<std::size_t>> cases = {
      {10, kLarge, 7},                 // a small piece waits, a large one crosses the limit
      {kLarge, kLarge + 1, 3},         // large pieces from an empty buffer
      {kLarge - 5, 5, 1},              // small pieces that reach the limit exactly
      {kLarge - 5, 6, 2 * kLarge, 0},  // one byte past it, then a piece of two writes
  };
  for (const auto& sizes : cases) {
    char path[] = "/tmp/vellomar-terminal-XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    const int keys = ::open("/dev/null", O_RDONLY);
    std::string expected;
    {
      StdioSwap swap(keys, file);
      auto terminal = make_process_terminal();
      for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::string piece(sizes[i], static_cast<char>('a' + i));
        terminal->write(piece);
        expected += piece;
      }
      terminal.reset();
      swap.restore();
    }
    ::close(keys);
    ::close(file);
    const std::string written = file_bytes(path);
    ::unlink(path);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "pieces: " << sizes.size() << ", first " << sizes[0];
  }
}

// A listing's batches are handed over whole and written behind; every other write to the
// file, the error output among them, still lands in its place.
TEST(ProcessTerminalIntoAFile, BuffersHandedOverGoOutInTheirPlace) {
  constexpr std::size_t kBatch = 600 * 1024;
  char path[] = "/tmp/vellomar-terminal-XXXXXX";
  const int file = ::mkstemp(path);
  ASSERT_GE(file, 0);
  const int keys = ::open("/dev/null", O_RDONLY);
  std::string expected;
  std::vector<bool> came_back_empty;
  {
    StdioSwap swap(keys, file);
    std::fflush(stderr);
    const int saved_error = ::dup(2);
    ::dup2(file, 2);
    auto terminal = make_process_terminal();
    came_back_empty.reserve(4);
    auto hand_over = [&](char fill) {
      std::unique_ptr<char[]> batch(new char[kBatch + 100]);
      std::memset(batch.get(), fill, kBatch);
      expected.append(kBatch, fill);
      const char* const was = batch.get();
      // Nothing slow after the hand-over: what follows is written while the batch may still
      // be on its way.
      came_back_empty.push_back(terminal->hand_over(batch, kBatch, kBatch + 100) && batch != nullptr && batch.get() != was);
    };
    auto write = [&](const std::string& text) {
      terminal->write(text);
      expected += text;
    };
    expected.reserve(5 * kBatch);
    const std::string past_the_buffer(700 * 1024, 'd');  // made before: written right behind 'c'
    write("head\n");
    hand_over('a');
    write("mid\n");
    hand_over('b');
    hand_over('c');
    write(past_the_buffer);  // a piece written at once, without waiting in the buffer
    terminal->write_error("error\n");
    expected += "error\n";
    hand_over('e');
    write("tail");
    terminal.reset();
    ::dup2(saved_error, 2);
    ::close(saved_error);
    swap.restore();
  }
  ::close(keys);
  ::close(file);
  const std::string written = file_bytes(path);
  ::unlink(path);
  EXPECT_EQ(came_back_empty, std::vector<bool>(4, true));
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

TEST(ProcessTerminalOnPipes, NoKeyYetIsNotTheEnd) {
  int keys[2], screen[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(screen), 0);
  int first = 0, second = 0;
  bool waiting_before = true, waiting_after = false, ended = true;
  {
    StdioSwap swap(keys[0], screen[1]);
    auto terminal = make_process_terminal();
    waiting_before = terminal->key_waiting();
    first = terminal->read_key(std::chrono::milliseconds(0));
    ended = terminal->input_ended();
    ::write(keys[1], "z", 1);
    waiting_after = terminal->key_waiting();
    second = terminal->read_key(std::chrono::milliseconds(0));
    terminal.reset();
    swap.restore();
  }
  for (int fd : {keys[0], keys[1], screen[0], screen[1]}) ::close(fd);
  EXPECT_FALSE(waiting_before);
  EXPECT_EQ(first, kNoKey);
  EXPECT_FALSE(ended);
  EXPECT_TRUE(waiting_after);
  EXPECT_EQ(second, 'z');
}

TEST(ProcessTerminalOnPty, RawKeyboardDecodedKeysAndUtf8Screen) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  ASSERT_TRUE(pty.is_normal());
  ScopedEnv locale("LC_ALL", "C.UTF-8");
  ScopedEnv term("TERM", "xterm");

  bool terminal_output = false, raw = false, normal_while_suspended = false, raw_again = false;
  std::vector<int> got;
  std::string shown;
  {
    StdioSwap swap(pty.slave, pty.slave);
    auto terminal = make_process_terminal();
    terminal_output = terminal->output_is_terminal();
    raw = pty.is_raw();
    send(pty.master, "\x1b[A\x1b[[B\x1bOS\x1b[6~\xc3\xa9\r\x7f\x03\x1b");
    terminal->set_editor_keys(true);  // so Ctrl-C is a key, as inside a field editor
    for (int i = 0; i < 13; ++i) got.push_back(terminal->read_key());
    got.push_back(terminal->read_key(std::chrono::milliseconds(0)));
    terminal->write("\xC9\xCD\xFB ok");
    terminal->flush();
    shown = drain(pty.master);
    terminal->suspend();
    normal_while_suspended = pty.is_normal();
    terminal->resume();
    raw_again = pty.is_raw();
    terminal.reset();
    swap.restore();
  }
  EXPECT_TRUE(terminal_output);
  EXPECT_TRUE(raw);
  const std::vector<int> expected = {0, 72, 0, 60, 0, 62, 0, 81, 0x82, 13, 8, 3, 27, kNoKey};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(shown, "\u2554\u2550\u221a ok");
  EXPECT_TRUE(normal_while_suspended);
  EXPECT_TRUE(raw_again);
  EXPECT_TRUE(pty.is_normal()) << "the keyboard mode was not restored at the end";
}

// Outside the editors Ctrl-C is a break (the keyboard then reads as ended), Ctrl-\ is one
// everywhere; the keys typed before the break still arrive.
TEST(ProcessTerminalOnPty, BreakKeysEndTheKeyboardWithTheirCode) {
  struct Case {
    const char* typed;
    bool editor;
    std::vector<int> keys;
    int code;
  };
  const Case cases[] = {
      {"a\x03" "b", false, {'a', kEndOfInput, kEndOfInput}, kBreakCode},
      {"a\x03" "b", true, {'a', 3, 'b'}, 0},
      {"a\x1c" "b", true, {'a', kEndOfInput, kEndOfInput}, kQuitCode},
      {"a\x1c" "b", false, {'a', kEndOfInput, kEndOfInput}, kQuitCode},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
    std::vector<int> got;
    int code = -1;
    bool ended = false;
    {
      StdioSwap swap(pty.slave, pty.slave);
      auto terminal = make_process_terminal();
      terminal->set_editor_keys(c.editor);
      send(pty.master, c.typed);
      for (std::size_t i = 0; i < c.keys.size(); ++i) got.push_back(terminal->read_key(std::chrono::milliseconds(500)));
      code = terminal->break_code();
      ended = terminal->input_ended();
      terminal.reset();
      swap.restore();
    }
    EXPECT_EQ(got, c.keys) << c.typed << " editor " << c.editor;
    EXPECT_EQ(code, c.code) << c.typed;
    EXPECT_EQ(ended, c.code != 0) << c.typed;
    EXPECT_TRUE(pty.is_normal());
  }
}

// Text is shown, never obeyed: ESC and the other control bytes become glyphs on a UTF-8
// terminal and "?" elsewhere, frame characters ASCII lines; our own sequences pass as they are.
TEST(ProcessTerminalOnPty, TextControlBytesAreShownNotObeyed) {
  struct Case {
    const char* locale;
    const char* shown;
  };
  const Case cases[] = {
      {"C.UTF-8", "\x1b[1m\u2190[2J\u2190]0;x\a\u2302\u2554\u2550\u00e9\n"},
      {"C", "\x1b[1m?[2J?]0;x\a?+-?\n"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
    ScopedEnv locale("LC_ALL", c.locale);
    ScopedEnv term("TERM", "xterm");
    std::string shown;
    {
      StdioSwap swap(pty.slave, pty.slave);
      auto terminal = make_process_terminal();
      terminal->write_control("\x1b[1m");
      terminal->write("\x1b[2J\x1b]0;x\a\x7f\xC9\xCD\x82\n");
      terminal->flush();
      shown = drain(pty.master);
      terminal.reset();
      swap.restore();
    }
    // The pty's output processing turns the line feed into CR LF.
    std::string expected = c.shown;
    expected.insert(expected.size() - 1, "\r");
    EXPECT_EQ(shown, expected) << c.locale;
  }
}

// In a child process: stdin and stdout on the pty, raw mode on, then the way out under test.
// The child reports "ready" on `ready_fd` once the keyboard is raw.
template <typename WayOut>
int run_child(const Pty& pty, int ready_fd, WayOut way_out) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pty.slave, 0);
    ::dup2(pty.slave, 1);
    ::setenv("TERM", "xterm", 1);
    auto terminal = make_process_terminal();
    terminal->write("buffered");
    ::write(ready_fd, "r", 1);
    way_out(*terminal);
    ::_exit(99);  // never reached when the way out works
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

class ProcessTerminalSignals : public ::testing::TestWithParam<int> {};

TEST_P(ProcessTerminalSignals, KeyboardModeIsRestoredBeforeTheSignalEndsTheProgram) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = run_child(pty, ready[1], [](Terminal&) {
    for (;;) ::pause();
  });
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_TRUE(pty.is_raw());
  ::kill(pid, GetParam());
  const int status = wait_for(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_TRUE(pty.is_normal());
  ::close(ready[0]);
  ::close(ready[1]);
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, ProcessTerminalSignals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGPIPE, SIGINT, SIGQUIT, SIGABRT));

TEST(ProcessTerminalExit, ExitRestoresTheKeyboardAndFlushesTheScreen) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = run_child(pty, ready[1], [](Terminal&) { std::exit(9); });
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  const int status = wait_for(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
  EXPECT_TRUE(pty.is_normal());
  EXPECT_EQ(drain(pty.master), "buffered");
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace vellomar
