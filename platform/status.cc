/*
 * Turns a failed system call's errno into a Status and renders any Status as one line of text.
 */
#include "platform/status.h"

#include <cerrno>
#include <cstring>

namespace vellomar {

Status Status::io_error(const std::string& path, int error_number) {
  const Code code = error_number == ENOENT ? Code::kNotFound : Code::kIoError;
  // For ENOENT on "a.txt", to_string() gives "Not found: a.txt: " followed by the system's words.
  Status s(code, path + ": " + std::strerror(error_number));
  s.system_words_ = std::strerror(error_number);
  return s;
}

std::string Status::to_string() const {
  switch (code_) {
    case Code::kOk: return "OK";
    case Code::kNotFound: return "Not found: " + message_;
    case Code::kIoError: return "IO error: " + message_;
    case Code::kCorrupt: return "Corrupt: " + message_;
    case Code::kInvalid: return "Invalid: " + message_;
  }
  return message_;
}

}  // namespace vellomar
