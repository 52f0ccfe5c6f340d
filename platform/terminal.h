#pragma once
// The console: standard output, the error output and the keyboard.
//
// Keys come in the DOS form the rest of the program expects: a byte 1-255 for an ordinary
// key, or 0 followed (on the next read) by a scan code for an extended key (F1-F10 59-68,
// Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81, Ins 82, Del 83).
// Enter is 13, a lone Esc 27, Backspace 8.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vellomar {

inline constexpr int kEndOfInput = -1;  // the keyboard input has ended (pipe closed)
inline constexpr int kNoKey = -2;       // nothing arrived within the wait
// The largest write of the console's output into a file or pipe: a file system takes a long
// listing in a fraction of the time when it comes in blocks this large (a listing hands over
// its entries in batches of this size too, which then need no copy).
inline constexpr std::size_t kLargestRedirectedWrite = 512 * 1024;

namespace scan {
inline constexpr int kF1 = 59, kF2 = 60, kF10 = 68, kHome = 71, kUp = 72, kPgUp = 73,
                     kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82,
                     kDel = 83;
}  // namespace scan

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Standard output is a terminal (not a pipe or file, and TERM is not "dumb").
  virtual bool output_is_terminal() const = 0;
  // Standard input is a terminal (keys typed), not a pipe or file (keys scripted).
  virtual bool keyboard_is_terminal() const = 0;
  // Bytes to standard output. Code page 437 bytes above 127 are shown as their Unicode
  // characters on a UTF-8 terminal; a pipe gets the bytes unchanged.
  virtual void write(std::string_view bytes) = 0;
  // On a terminal, control bytes in `bytes` are shown, never obeyed (platform/terminal_text.h).
  // Our own terminal commands (cursor, colours, the probe) go through write_control instead.
  virtual void write_control(std::string_view bytes) { write(bytes); }
  virtual void write_error(std::string_view bytes) = 0;  // the error output, unchanged
  // Output into a file or pipe may take a whole buffer of it (`length` bytes of a buffer of
  // `size`), to be written behind while the caller fills the next (platform/write_behind.h):
  // `buffer` then comes back empty, of the same size. False, with `buffer` untouched, when
  // this console writes as it goes; the caller then writes the bytes.
  virtual bool hand_over(std::unique_ptr<char[]>& buffer, std::size_t length, std::size_t size) {
    (void)buffer, (void)length, (void)size;
    return false;
  }
  virtual void flush() = 0;
  // A key is ready now (does not wait).
  virtual bool key_waiting() = 0;
  // Waits up to `timeout` for a key; the key, kNoKey after the wait, kEndOfInput at the end.
  virtual int read_key(std::chrono::milliseconds timeout) = 0;
  // Waits for a key as long as it takes; kEndOfInput once the input has ended.
  virtual int read_key() = 0;
  virtual bool input_ended() const = 0;
  // Normal terminal mode while a child process runs, raw mode again afterwards.
  virtual void suspend() = 0;
  virtual void resume() = 0;

  // Keys typed on a terminal keyboard: inside a field editor (`on`) Ctrl-C and Ctrl-Z are
  // the editor's own keys; at every other key wait Ctrl-C is a break and Ctrl-Z suspends
  // the program until the shell brings it back. Ctrl-\ is a break everywhere.
  virtual void set_editor_keys(bool on) { (void)on; }
  // 130 after a Ctrl-C break, 131 after Ctrl-\, 0 without one. Once broken, the keyboard
  // reads as ended, so every wait returns and the run ends with this code.
  virtual int break_code() const { return 0; }
};

inline constexpr int kCtrlC = 3, kCtrlZ = 26, kCtrlBackslash = 28;
inline constexpr int kBreakCode = 130, kQuitCode = 131;

// Keeps the editor meanings of Ctrl-C and Ctrl-Z while it lives.
class EditorKeys {
 public:
  explicit EditorKeys(Terminal& terminal) : terminal_(terminal) { terminal_.set_editor_keys(true); }
  ~EditorKeys() { terminal_.set_editor_keys(false); }
  EditorKeys(const EditorKeys&) = delete;
  EditorKeys& operator=(const EditorKeys&) = delete;

 private:
  Terminal& terminal_;
};

// Standard input, output and error of the process. On a terminal the keyboard is put into
// raw mode for the life of the object and restored on every way out (normal end, exit(),
// SIGTERM, SIGHUP).
std::unique_ptr<Terminal> make_process_terminal();

}  // namespace vellomar
