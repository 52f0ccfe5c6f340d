#pragma once
// The word-by-word reading of a query's text: search words are handed out one at a time,
// each with the search mode and response form in force when it was read; switches change
// those; gateway header lines, origin lines and lines beginning with a control character
// are passed over; "---" ends the query. Every word and line is read inside the given
// text, and what is kept of it is bounded.
#include <cstddef>
#include <string>
#include <string_view>

#include "publish/format_file.h"

namespace vellomar {

enum class SearchMode { kNone, kTag, kModerator, kGroup, kTagspec, kKeyword };
enum class ResponseForm { kDetail, kShort, kSubmissionForm, kFormat };

// What the switches read so far have chosen. Fresh for every query.
struct QuerySettings {
  SearchMode mode = SearchMode::kNone;
  ResponseForm form = ResponseForm::kDetail;
  FormatBuffer format;  // the "/FORMAT" text, below kFormatBufferSize characters
  bool help = false;    // VELLOMAR.QUE goes behind the findings
};

// A word keeps at most this many characters; the rest of a longer one is passed over with it.
inline constexpr std::size_t kQueryWordLimit = 255;
// The address after a REPLYADDR word keeps at most this many characters.
inline constexpr std::size_t kQueryReplyAddressLimit = 127;

class QueryReader {
 public:
  enum class Step {
    kSearch,        // `word`: a search word, in upper case
    kToLine,        // `word`: the address after a REPLYADDR word, for a "To:" line
    kFormatError,   // a "/FORMAT" text ended at a line that could not be read
    kEnd,           // the end of the text, or a word beginning with "---"
  };

  explicit QueryReader(std::string_view text) : text_(text) {}
  // Reads on to the next thing the answer needs; after kEnd it stays at the end.
  Step next(std::string& word);
  const QuerySettings& settings() const { return settings_; }

 private:
  bool next_word(std::string_view& word);
  void skip_space();
  void skip_rest_of_line();
  void apply_switch(const std::string& word);
  bool read_format();

  std::string_view text_;
  std::size_t pos_ = 0;
  bool ended_ = false;
  QuerySettings settings_;
};

}  // namespace vellomar
