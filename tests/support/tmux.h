#pragma once
// Drives a program on a real terminal: one tmux server of the test's own (its socket in the
// test's folder) with one 80 x 25 window.
#include <string>

namespace vellomar::testing {

class Tmux {
 public:
  explicit Tmux(const std::string& folder);
  // Ends the tmux server this object started, by its process id.
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // tmux is installed. The tests need it (scripts/install-deps.sh installs it): they fail
  // without it, never skip.
  static bool available();
  bool start(const std::string& shell_command);
  bool send(const std::string& key);  // tmux key names: "Enter", "Down", "x"
  // The window's text, with the lines that scrolled out of it; with `escapes`, the colour
  // and attribute sequences too.
  std::string capture(bool escapes = false);
  // Polls the window until `text` shows (the program runs on its own clock, not ours);
  // gives up after a generous bound for a loaded machine.
  bool wait_for(const std::string& text);
  // The pane's title, as escape sequences of a program in it may set it.
  std::string pane_title();

 private:
  int run(const std::string& args);
  std::string socket_, capture_;
  long server_pid_ = 0;  // the server this object started; the only process it ends
};

}  // namespace vellomar::testing
