#pragma once
// An end of the run found deep down (the keyboard timeout, a wrong database version, a
// configuration that cannot be written, memory running out). The code that finds it cannot
// end the process: it returns a FatalEnd, every caller passes it up unchanged, and the
// program's entry writes its texts in order, restores the keyboard and returns its code.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/status.h"

namespace vellomar {

class FatalEnd {
 public:
  enum class Sink { kErrorOutput, kActivityLog, kErrorLog };
  struct Text {
    Sink sink;
    std::string text;
  };

  explicit FatalEnd(int code) : code_(code) {}
  int code() const { return code_; }
  const std::vector<Text>& texts() const { return texts_; }

  // Texts the program's entry writes on the way out, in the order added.
  FatalEnd& to_error_output(std::string text) { return add(Sink::kErrorOutput, std::move(text)); }
  FatalEnd& to_activity_log(std::string text) { return add(Sink::kActivityLog, std::move(text)); }
  FatalEnd& to_error_log(std::string text) { return add(Sink::kErrorLog, std::move(text)); }

 private:
  FatalEnd& add(Sink sink, std::string text) {
    texts_.push_back(Text{sink, std::move(text)});
    return *this;
  }
  int code_;
  std::vector<Text> texts_;
};

// "\r\nSystem <the cause's system words>" and "<module>: <note> <code>" to the error output,
// the second line to ERROR.LOG as well, then "\r\nExiting with errorlevel <code>\r\n".
FatalEnd errorlevel_end(const Status& cause, const char* module, const char* note, int code);

// A result, or the end of the run. [[nodiscard]]: a dropped end would let the run go on.
template <typename T>
class [[nodiscard]] OrEnd {
 public:
  OrEnd(T value) : value_(std::move(value)) {}  // NOLINT: a plain result converts
  OrEnd(FatalEnd end) : end_(std::move(end)) {}  // NOLINT: so does an end
  bool ended() const { return end_.has_value(); }
  const T& value() const { return *value_; }
  // The end, for the caller to return in turn; only when ended().
  FatalEnd end() && { return std::move(*end_); }
  const FatalEnd& ending() const { return *end_; }
  // A result that did not end the run and equals `v`.
  friend bool operator==(const OrEnd& r, const T& v) { return !r.ended() && *r.value_ == v; }

 private:
  std::optional<T> value_;
  std::optional<FatalEnd> end_;
};

struct Done {};  // the result of an operation that returns nothing but may end the run
using MaybeEnd = OrEnd<Done>;

}  // namespace vellomar
