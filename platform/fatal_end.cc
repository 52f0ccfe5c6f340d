/*
 * Packs a failure's cause and exit code into a FatalEnd, writing nothing itself.
 */
#include "platform/fatal_end.h"

#include <string>

namespace vellomar {

FatalEnd errorlevel_end(const Status& cause, const char* module, const char* note, int code) {
  const std::string line = std::string(module) + ": " + note + " " + std::to_string(code);
  FatalEnd end(code);
  // `line` ends in the code with no line break, so the closing text begins with one.
  end.to_error_output("\r\nSystem " + cause.system_words())
      .to_error_output(line)
      .to_error_log(line)
      .to_error_output("\r\nExiting with errorlevel " + std::to_string(code) + "\r\n");
  return end;
}

}  // namespace vellomar
