#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "converters/plover.h"
#include "platform/file_system.h"

namespace {

// The converter's lines go straight to the screen, so each shows before the next step.
class StandardOutput final : public vellomar::ConverterOutput {
 public:
  void write(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto fs = vellomar::make_posix_file_system();
  StandardOutput out;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vellomar::run_plover(*fs, out, args);
}
