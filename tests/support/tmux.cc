/*
 * Each operation is one tmux command run through the shell on a private socket; start must succeed
 * before the others have a window, named vm, to work on. Text from tmux comes back through files
 * in the test's folder.
 */
#include "tests/support/tmux.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <signal.h>
#include <sys/types.h>

#include "tests/support/run_program.h"

namespace vellomar::testing {
namespace {

constexpr auto kPatience = std::chrono::seconds(15);
constexpr auto kPollEvery = std::chrono::milliseconds(50);

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Tmux::Tmux(const std::string& folder) : socket_(folder + "/tmux.sock"), capture_(folder + "/screen.txt") {}

Tmux::~Tmux() {
  // A pid of 0 would signal the test's own process group, so nothing is sent unless start learned
  // a real one.
  if (server_pid_ > 0) (void)::kill(static_cast<pid_t>(server_pid_), SIGTERM);
}

bool Tmux::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

bool Tmux::start(const std::string& shell_command) {
  if (run("new-session -d -x 80 -y 25 -s vm " + shell_quote(shell_command)) != 0) return false;
  // The server runs on our own socket; its process id is what the destructor ends.
  const std::string pid_file = capture_ + ".pid";
  // The quotes keep the shell from reading # as the start of a comment.
  if (run("display-message -p -t vm '#{pid}' >" + shell_quote(pid_file)) != 0) return false;
  server_pid_ = std::atol(slurp(pid_file).c_str());
  return server_pid_ > 0;
}

bool Tmux::send(const std::string& key) { return run("send-keys -t vm " + key) == 0; }

std::string Tmux::capture(bool escapes) {
  // -J joins wrapped lines, so a long text is found whole; -S -200 starts up to 200 lines back in
  // the history.
  const std::string flags = escapes ? "-p -e -J -S -200" : "-p -J -S -200";
  if (run("capture-pane " + flags + " -t vm >" + shell_quote(capture_)) != 0) return {};
  return slurp(capture_);
}

bool Tmux::wait_for(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (std::chrono::steady_clock::now() < deadline) {
    // Text that has already scrolled up matches too.
    if (capture().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(kPollEvery);
  }
  return false;
}

std::string Tmux::pane_title() {
  if (run("display-message -p -t vm '#{pane_title}' >" + shell_quote(capture_)) != 0) return {};
  return slurp(capture_);
}

int Tmux::run(const std::string& args) {
  return std::system(("tmux -u -S " + shell_quote(socket_) + " " + args).c_str());
}

}  // namespace vellomar::testing
