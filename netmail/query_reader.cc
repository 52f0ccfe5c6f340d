#include "netmail/query_reader.h"

#include <array>

#include "netmail/text_scan.h"
#include "platform/path.h"

namespace vellomar {
namespace {

// Lines of gateway headers and origin lines: not search words.
constexpr std::array<std::string_view, 5> kSkippedLineStarts = {"Apparently-to:", "Subject:", "Organization:",
                                                                 "From:", "*"};
constexpr std::string_view kReplyAddr = "REPLYADDR";
constexpr std::string_view kQueryEnd = "---";
constexpr std::string_view kFormatSwitch = "/FORMAT";
constexpr std::string_view kFormatLastLine = "%---";

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

std::string upper_bounded(std::string_view word) {
  std::string out(word.substr(0, kQueryWordLimit));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

void QueryReader::skip_space() {
  while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
}

void QueryReader::skip_rest_of_line() {
  while (pos_ < text_.size() && !is_line_end(text_[pos_])) ++pos_;
}

bool QueryReader::next_word(std::string_view& word) {
  skip_space();
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !is_scan_space(text_[pos_])) ++pos_;
  word = text_.substr(start, pos_ - start);
  return !word.empty();
}

QueryReader::Step QueryReader::next(std::string& word) {
  std::string_view raw;
  while (!ended_ && next_word(raw)) {
    const auto first = static_cast<unsigned char>(raw[0]);
    if (first < 16 || first > 127) {
      skip_rest_of_line();
      continue;
    }
    bool header_line = false;
    for (std::string_view start : kSkippedLineStarts) {
      if (starts_with_ignoring_case(raw, start)) header_line = true;
    }
    if (header_line) {
      skip_rest_of_line();
      continue;
    }
    if (raw == kReplyAddr) {
      // Only the word on the REPLYADDR line itself; the line after it is read as usual.
      while (pos_ < text_.size() && is_scan_space(text_[pos_]) && !is_line_end(text_[pos_])) ++pos_;
      std::string_view address;
      const bool has_address = pos_ < text_.size() && !is_line_end(text_[pos_]) && next_word(address);
      skip_rest_of_line();
      if (!has_address) continue;
      word.assign(address.substr(0, kQueryReplyAddressLimit));
      return Step::kToLine;
    }
    if (raw.starts_with(kQueryEnd)) break;
    std::string upper = upper_bounded(raw);
    if (upper[0] != '/' && upper[0] != '-') {
      word = std::move(upper);
      return Step::kSearch;
    }
    upper[0] = '/';
    if (upper.starts_with(kFormatSwitch)) {
      apply_switch(upper);
      if (!read_format()) return Step::kFormatError;
      continue;
    }
    apply_switch(upper);
  }
  ended_ = true;
  word.clear();
  return Step::kEnd;
}

void QueryReader::apply_switch(const std::string& word) {
  QuerySettings& s = settings_;
  if (word == "/MODUPD") {
    s.form = ResponseForm::kSubmissionForm;
    return;
  }
  // Only the letter after the slash counts here ("/TAGSPEC" is a tag search).
  const char letter = word.size() > 1 ? word[1] : '\0';
  const char second = word.size() > 2 ? word[2] : '\0';
  if (letter == 'T') s.mode = SearchMode::kTag;
  if (letter == 'M') s.mode = SearchMode::kModerator;
  if (letter == 'G') s.mode = SearchMode::kGroup;
  if (letter == 'P') {
    if (second == 'T') s.mode = SearchMode::kTagspec;
    if (second == 'M') s.mode = SearchMode::kModerator;
    if (second == 'D') s.mode = SearchMode::kKeyword;
  }
  if (word == "/DESC") s.mode = SearchMode::kKeyword;
  if (word == "/HELP") s.help = true;
  if (word == "/DETAIL" || word == "/LONG") s.form = ResponseForm::kDetail;
  if (word == "/LIST" || word == "/SHORT") s.form = ResponseForm::kShort;
  if (word.starts_with(kFormatSwitch)) s.form = ResponseForm::kFormat;
}

// The lines after a "/FORMAT" switch. Each /FORMAT starts a new text, so the last one given
// is the one the answer uses. False when a line could not be read (an empty line, or the end
// of the text): the text read so far stays.
bool QueryReader::read_format() {
  std::string& format = settings_.format.text;
  format.clear();
  skip_rest_of_line();
  while (pos_ < text_.size() && is_line_end(text_[pos_])) ++pos_;
  for (;;) {
    const std::size_t start = pos_;
    skip_rest_of_line();
    const std::string_view line = text_.substr(start, pos_ - start);
    if (line.empty()) return false;
    // One line end: CR, LF, or the pair CR LF.
    if (pos_ < text_.size()) {
      const bool cr = text_[pos_] == '\r';
      ++pos_;
      if (cr && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }
    const bool last = line.starts_with(kFormatLastLine);
    if (!last && line.starts_with(kQueryEnd)) return true;
    const std::size_t added = line.size() + (last ? 0 : 1);
    if (format.size() + added < kFormatBufferSize) {
      format.append(line);
      if (!last) format.push_back('\n');
    }
    if (last) return true;
  }
}

}  // namespace vellomar
