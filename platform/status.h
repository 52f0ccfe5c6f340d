#pragma once
// The result of a platform or reader call: ok, or a code with a message that names
// the path and the system's words.
#include <string>
#include <utility>

namespace vellomar {

class [[nodiscard]] Status {
 public:
  enum class Code { kOk, kNotFound, kIoError, kCorrupt, kInvalid };

  Status() = default;
  static Status ok_status() { return Status(); }
  static Status not_found(const std::string& what) { return Status(Code::kNotFound, what); }
  static Status corrupt(const std::string& what) { return Status(Code::kCorrupt, what); }
  static Status invalid(const std::string& what) { return Status(Code::kInvalid, what); }
  static Status io_error(const std::string& what) { return Status(Code::kIoError, what); }
  // "path: <strerror(error_number)>"; ENOENT becomes kNotFound.
  static Status io_error(const std::string& path, int error_number);

  bool ok() const { return code_ == Code::kOk; }
  bool is_not_found() const { return code_ == Code::kNotFound; }
  Code code() const { return code_; }
  const std::string& message() const { return message_; }
  // The system's own words for the error a failed call reported ("No such file or
  // directory"); empty when the status did not come from the system.
  const std::string& system_words() const { return system_words_; }
  std::string to_string() const;

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}
  Code code_ = Code::kOk;
  std::string message_;
  std::string system_words_;
};

}  // namespace vellomar
