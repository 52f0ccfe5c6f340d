#pragma once
// A keeper's folder whose database holds one echo, SEED (or the test's own seed()), and
// vellomar started in it on a terminal of tmux (UTF-8, xterm); behind the program the shell
// shows "[exit <code>]" and waits. A test adds the files it needs to `keeper` in its own
// SetUp, after this one's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/echo_record.h"
#include "tests/support/records.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"
#include "tests/support/tmux.h"

namespace vellomar::testing {

class SeededKeeperOnTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Tmux::available()) << "tmux is needed: scripts/install-deps.sh installs it";
    keeper = box.file("keeper");
    std::filesystem::create_directory(keeper);
    std::ofstream(keeper + "/VELLOMAR.DAT", std::ios::binary) << database_bytes({seed()});
  }
  // The one echo of the database.
  virtual ECHO seed() const {
    ECHO e;
    e.version = 3;
    e.areatag.assign("SEED");
    return e;
  }
  bool start(const std::string& args) {
    return tmux.start("cd " + shell_quote(keeper) + " && LC_ALL=C.UTF-8 TERM=xterm " +
                      shell_quote(binary_dir() + "/vellomar") + " " + args + "; echo \"[exit $?]\"; read done");
  }

  TempDir box;
  std::string keeper;
  Tmux tmux{box.path()};
};

}  // namespace vellomar::testing
