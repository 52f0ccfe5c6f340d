#pragma once
// A keeper folder for running POST as a whole program: keeper 8:8101/999, one echo
// TEST.ECHO moderated by Mo Derator, the secure inbound folder SECURE, and the packet read
// back from it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "core/config_record.h"
#include "core/echo_record.h"
#include "tests/support/run_program.h"
#include "tests/support/test_context.h"

namespace vellomar::testing {

// Installs faketime through the project's script when it is missing; never skips.
inline void require_faketime() {
  if (std::system("command -v faketime >/dev/null 2>&1") != 0) {
    const std::string script = std::string(VELLOMAR_SOURCE_DIR) + "/scripts/install-deps.sh";
    (void)std::system((shell_quote(script) + " >/dev/null 2>&1").c_str());
  }
  ASSERT_EQ(std::system("command -v faketime >/dev/null 2>&1"), 0)
      << "faketime is missing and scripts/install-deps.sh could not install it";
}

struct PostFolder {
  PostFolder() {
    CFG cfg = default_config();
    cfg.ListKeeper.name.assign("Echo Keeper");
    cfg.ListKeeper.zone = 8;
    cfg.ListKeeper.net = 8101;
    cfg.ListKeeper.node = 999;
    cfg.secure.assign("SECURE\\");
    cfg.rulepath.assign("RULES\\");
    cfg.ann_areatag.assign("KEEPER.NEWS");
    cfg.originline.assign("The Keeper's Desk, 100% local");
    write("VELLOMAR.CFG", write_config_record(cfg));
    for (const char* folder : {"SECURE", "RULES", "MAIL", "RCVD"}) std::filesystem::create_directory(dir.file(folder));
    ECHO e;
    e.version = 3;
    e.areatag.assign("TEST.ECHO");
    e.ShortDesc.assign("Testing things");
    e.Mod[0].name.assign("Mo Derator");
    e.Mod[0].zone = 2;
    e.Mod[0].net = 250;
    e.Mod[0].node = 100;
    e.Mod[0].email.assign("mo@example.org");
    e.Msgr = e.Mod[0];
    e.Msgr.email.clear();
    e.update.da_day = 7;
    e.update.da_mon = 3;
    e.update.da_year = 2003;
    write("VELLOMAR.DAT", write_echo_record(e));
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    write(name, std::string(bytes.begin(), bytes.end()));
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir.file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // net 8101 and node 999 in four lower-case hexadecimal digits each
  std::string packet() const { return read("SECURE/1fa503e7.PKT"); }
  bool has_packet() const { return std::filesystem::exists(dir.file("SECURE/1fa503e7.PKT")); }
  // vellomar in the folder, local time UTC so the packet header's UTC fields are the local ones.
  // `faketime`: a start time "2026-12-22 10:30:00" (the clock runs on from there), or an
  // offset from now such as "-1h".
  ProgramRun vellomar(const std::vector<std::string>& args, const std::string& faketime = "") const {
    // faketime preloads its library ahead of the sanitizer's runtime, which that build allows.
    const std::string prefix = faketime.empty() ? ""
                                                : "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" "
                                                  "faketime -f " + shell_quote(start_of(faketime)) + " ";
    return run_program(dir.path(), "vellomar", args, "", "", "TZ=UTC0 " + prefix);
  }
  static std::string start_of(const std::string& faketime) {
    return faketime[0] == '-' || faketime[0] == '+' ? faketime : "@" + faketime;
  }

  TempDir dir;
};

}  // namespace vellomar::testing
