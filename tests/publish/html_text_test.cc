// The search for HTML's reserved characters goes sixteen characters at a time: every byte
// value at every place of a block and of the tail, and the escaped text around block ends.
#include "publish/html_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/fixed_text.h"
#include "core/text_stream.h"

namespace vellomar {
namespace {

bool reserved(unsigned char c) { return c == '&' || c == '<' || c == '>' || c == '"'; }

TEST(HtmlText, FindsEveryReservedByteAndNoOtherAtEveryPlace) {
  // Two blocks looked at together, then one alone and a tail of five; two blocks and a tail
  // of five; and a text shorter than a block.
  for (const std::size_t size : {53u, 37u, 9u}) {
    for (int value = 0; value < 256; ++value) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text(size, 'x');
        text[at] = static_cast<char>(value);
        const std::size_t expected = reserved(static_cast<unsigned char>(value)) ? at : text.size();
        EXPECT_EQ(find_html_reserved(text), expected) << "byte " << value << " at " << at;
        // Searching from behind it finds nothing.
        EXPECT_EQ(find_html_reserved(text, at + 1), text.size()) << "byte " << value << " at " << at;
      }
    }
  }
}

TEST(HtmlText, FindsTheFirstFromWhereTheSearchStarts) {
  // Characters one bit away from a reserved one: '=' and '?' from '<' and '>', '\'' and '$'
  // from '&'.
  const std::string text = "=?'$<=?'$&=?'$>>=?'$\"";
  EXPECT_EQ(find_html_reserved(text), 4u);
  EXPECT_EQ(find_html_reserved(text, 5), 9u);
  EXPECT_EQ(find_html_reserved(text, 10), 14u);
  EXPECT_EQ(find_html_reserved(text, 15), 15u);
  EXPECT_EQ(find_html_reserved(text, 16), 20u);
  EXPECT_EQ(find_html_reserved(text, 21), 21u);
  EXPECT_EQ(find_html_reserved("", 0), 0u);
}

TEST(HtmlText, WritesEachReservedCharacterAsItsEntity) {
  struct Case {
    std::string text, html;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text of more than one word", "plain text of more than one word"},
      {"&", "&amp;"},
      {"<b>\"x\"</b>", "&lt;b&gt;&quot;x&quot;&lt;/b&gt;"},
      {"123456789012345&<", "123456789012345&amp;&lt;"},  // last of a block, first of the tail
      {"1234567890123456>1234567890123456\"", "1234567890123456&gt;1234567890123456&quot;"},
      {"&&&&&&&&&", "&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;"},
      {"\xA6\xBC\xBE\xA2 '=?", "\xA6\xBC\xBE\xA2 '=?"},  // bytes with the high bit set stay
  };
  for (const Case& c : cases) {
    StringStream out;
    write_html_text(out, c.text);
    EXPECT_EQ(out.str(), c.html) << c.text;
    // The same text as a record's fixed field (a tag, a title), whose storage is looked at
    // whole first; stale bytes behind the text, reserved ones too, are never written.
    for (const char* behind : {"", "&<>\""}) {
      FixedText<36> tag;
      tag.raw.fill('\0');
      ASSERT_LE(c.text.size(), 35u);
      std::copy(c.text.begin(), c.text.end(), tag.raw.begin());
      if (c.text.size() + 1 + std::strlen(behind) <= 36) {
        std::copy(behind, behind + std::strlen(behind), tag.raw.begin() + c.text.size() + 1);
      }
      FixedText<72> title;
      title.assign(c.text);
      StringStream as_fields;
      write_html_text(as_fields, tag);
      write_html_text(as_fields, title);
      EXPECT_EQ(as_fields.str(), c.html + c.html) << c.text << " / " << behind;
    }
  }
}

}  // namespace
}  // namespace vellomar
