// Child processes through posix_spawn, waited for.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/process_runner.h"
#include "platform/terminal.h"

extern char** environ;

namespace vellomar {

namespace {

bool is_program_here(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(name.c_str(), X_OK) == 0;
}

int exit_code_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 128;
}

// While the child owns the keyboard, Ctrl-C and Ctrl-\ are meant for it alone, as
// system() arranges it; the child itself gets the default handling back.
class ChildSignals {
 public:
  ChildSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int_);
    ::sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~ChildSignals() {
    ::sigaction(SIGINT, &old_int_, nullptr);
    ::sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  ChildSignals(const ChildSignals&) = delete;
  ChildSignals& operator=(const ChildSignals&) = delete;

 private:
  struct sigaction old_int_ {}, old_quit_ {};
};

class PosixProcessRunner final : public ProcessRunner {
 public:
  explicit PosixProcessRunner(Terminal* terminal) : terminal_(terminal) {}

  Status run_program(const std::string& program, int& exit_code) override {
    if (program.empty()) return Status::invalid("no program name given");
    // The configured name is a DOS path like any other ("TOOLS\HATCH"): separators, drive
    // prefix and letter case are mapped as for files, relative to the current folder.
    std::string host = paths_->host_path(program);
    bool search_path = false;
    if (folder_part(program).empty()) {
      // Looked up under its own name first: a program in the current folder wins over PATH.
      search_path = !is_program_here(host);
      host = search_path ? program : "./" + host;
    } else if (host.find('/') == std::string::npos) {
      host = "./" + host;  // "C:HATCH" or ".\HATCH": the current folder, never PATH
    }
    return spawn_and_wait({host}, search_path, program, exit_code);
  }

  Status run_command(const std::string& command_line, int& exit_code) override {
    const char* comspec = std::getenv("COMSPEC");
    const std::string shell = comspec != nullptr && *comspec != '\0' ? comspec : "/bin/sh";
    return spawn_and_wait({shell, "-c", command_line}, shell.find('/') == std::string::npos, shell,
                          exit_code);
  }

 private:
  Status spawn_and_wait(const std::vector<std::string>& args, bool search_path,
                        const std::string& what, int& exit_code) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    if (terminal_ != nullptr) terminal_->suspend();
    Status status;
    {
      ChildSignals signals;
      pid_t pid = 0;
      const int rc = search_path
                         ? ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ)
                         : ::posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
      if (rc != 0) {
        status = Status::io_error(what, rc);
      } else {
        int wait_status = 0;
        pid_t done;
        do {
          done = ::waitpid(pid, &wait_status, 0);
        } while (done < 0 && errno == EINTR);
        if (done < 0) {
          status = Status::io_error(what, errno);
        } else {
          exit_code = exit_code_of(wait_status);
        }
      }
    }
    if (terminal_ != nullptr) terminal_->resume();
    ::posix_spawnattr_destroy(&attributes);
    return status;
  }

  Terminal* terminal_;
  const std::unique_ptr<FileSystem> paths_ = make_posix_file_system();  // the current folder
};

}  // namespace

std::unique_ptr<ProcessRunner> make_posix_process_runner(Terminal* terminal) {
  return std::make_unique<PosixProcessRunner>(terminal);
}

}  // namespace vellomar
