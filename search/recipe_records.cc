/*
 * Decodes the fixed-size records of the recipe database from byte images and turns stored
 * quantities into printable columns. Each read function lists its fields in file order;
 * read_record runs that list over a fresh record and hands it over only when the image was used up
 * exactly. Quantities stay raw bytes in the record until ingredient_quantity makes a float of
 * them, which quantity_column then formats. Those two belong together, since the formatter
 * recognises just the fractions that the decoder's factors produce.
 */
#include "search/recipe_records.h"

#include <algorithm>

#include "platform/format.h"

namespace vellomar {
namespace {

// Reads the fields of one record in file order. Each call takes its field's whole width,
// so a field list that does not add up to the record's size fails ok().
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> in) : in_(in) {}

  // `width` includes the length byte, so it must be at least 1. A 12-byte field whose length byte
  // says 200 yields at most 11 characters.
  void text(std::size_t width, std::string& out) {
    if (!take(width)) return;
    const std::uint8_t* field = &in_[pos_ - width];
    const std::size_t length = std::min<std::size_t>(field[0], width - 1);
    const char* chars = reinterpret_cast<const char*>(field + 1);
    out.assign(chars, std::find(chars, chars + length, '\0'));
  }
  void i16(std::int16_t& v) {
    // The cast brings back the sign: bytes FF FF combine to 65535 and become -1.
    if (take(2)) v = static_cast<std::int16_t>(in_[pos_ - 2] | in_[pos_ - 1] << 8);
  }
  void i32(std::int32_t& v) {
    if (!take(4)) return;
    // The bytes are combined unsigned, because a high byte of 0x80 or more shifted by 24 would
    // reach the sign bit of an int.
    const std::uint32_t u = static_cast<std::uint32_t>(in_[pos_ - 4]) | static_cast<std::uint32_t>(in_[pos_ - 3]) << 8 |
                            static_cast<std::uint32_t>(in_[pos_ - 2]) << 16 |
                            static_cast<std::uint32_t>(in_[pos_ - 1]) << 24;
    v = static_cast<std::int32_t>(u);
  }
  // The field's width is the array's length, so the array sizes in the record types are part of
  // the file layout.
  template <std::size_t N, typename Byte>
  void bytes(std::array<Byte, N>& out) {
    if (!take(N)) return;
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<Byte>(in_[pos_ - N + i]);
  }
  bool ok() const { return ok_ && pos_ == in_.size(); }

 private:
  // After the first field that does not fit, `ok_` stays false and later calls fail as well, so a
  // field list needs no checks of its own. `pos_` never passes the size, which keeps the
  // subtraction from wrapping.
  bool take(std::size_t n) {
    ok_ = ok_ && in_.size() - pos_ >= n;
    if (ok_) pos_ += n;
    return ok_;
  }
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Reads into a copy, so a refused image leaves the caller's record as it was.
template <typename Record, typename Fields>
bool read_record(std::span<const std::uint8_t> image, std::size_t size, Record& record, Fields fields) {
  if (image.size() != size) return false;
  Record read;
  FieldReader r(image);
  fields(r, read);
  if (!r.ok()) return false;
  record = std::move(read);
  return true;
}

}  // namespace

// The widths must add up to the record size: 61 + 5 x 12 + 2 + 11 + 100 + 100 x 4 = 634. Changing
// one without the constant makes each image be refused.
bool read_recipe_index(std::span<const std::uint8_t> image, RecipeIndexRecord& record) {
  return read_record(image, kRecipeIndexRecordSize, record, [](FieldReader& r, RecipeIndexRecord& x) {
    r.text(61, x.title);
    for (std::string& category : x.categories) r.text(12, category);
    r.i16(x.yield_amount);
    r.text(11, x.yield_unit);
    r.bytes(x.line_kinds);
    for (std::int32_t& number : x.line_records) r.i32(number);
  });
}

bool read_ingredient(std::span<const std::uint8_t> image, IngredientRecord& record) {
  return read_record(image, kIngredientRecordSize, record, [](FieldReader& r, IngredientRecord& x) {
    r.bytes(x.quantity);
    r.text(3, x.unit);
    r.text(29, x.text);
  });
}

bool read_direction(std::span<const std::uint8_t> image, DirectionRecord& record) {
  return read_record(image, kDirectionRecordSize, record,
                     [](FieldReader& r, DirectionRecord& x) { r.text(kDirectionRecordSize, x.text); });
}

float ingredient_quantity(const std::array<std::uint8_t, 6>& quantity) {
  float value = 0;
  // The start value doubles with each step of the exponent: 0x7D gives 0.0625, 0x81 gives 1 and
  // 0x86 gives 32. Outside this range it is 0.
  if (quantity[0] >= 0x7D && quantity[0] <= 0x86) value = 0.0625f * static_cast<float>(1 << (quantity[0] - 0x7D));
  // Thirds come from scaling a power of two: 0.25 becomes 0.333, 0.5 becomes 0.666 and 1 becomes
  // 1.332, printed as 1/3, 2/3 and 1 1/3.
  if (quantity[1] == 0xAB) value = static_cast<float>(value * 1.332);
  // Most cases scale the start value, so 2 with 0x20 gives 2.5, but 0x15 adds to it, so 2 gives
  // 2.333.
  switch (quantity[5]) {
    case 0x15: value = static_cast<float>(value + 0.333); break;
    case 0x10: value = static_cast<float>(value * 1.125); break;
    case 0x20: value = static_cast<float>(value * 1.25); break;
    case 0x30: value = static_cast<float>(value * 1.375); break;
    case 0x40: value = static_cast<float>(value * 1.5); break;
    case 0x50: value = static_cast<float>(value * 1.625); break;
    case 0x60: value = static_cast<float>(value * 1.75); break;
    case 0x70: value = static_cast<float>(value * 1.875); break;
    default: break;
  }
  return value;
}

namespace {

// Eighths are exact in binary floating point and can be compared with ==. Thirds arrive as
// approximations such as 0.332 or 0.664, so they need narrow ranges.
const char* fraction_text(float fraction) {
  if (fraction == 0.875f) return "7/8";
  if (fraction == 0.75f) return "3/4";
  if (fraction > 0.66 && fraction < 0.67) return "2/3";
  if (fraction == 0.625f) return "5/8";
  if (fraction == 0.5f) return "1/2";
  if (fraction == 0.375f) return "3/8";
  if (fraction > 0.33 && fraction < 0.34) return "1/3";
  if (fraction == 0.25f) return "1/4";
  if (fraction == 0.125f) return "1/8";
  return "";
}

}  // namespace

std::string quantity_column(float quantity) {
  // The decoded values lie between 0 and 80, so the whole part always fits.
  const auto whole = static_cast<std::uint16_t>(std::clamp(quantity, 0.0f, 65535.0f));
  const float fraction = quantity - static_cast<float>(whole);
  if (whole != 0) {
    // A whole number is padded on the left so that it ends in the column where a fraction would
    // end.
    if (fraction == 0) return format_text("    %2u", static_cast<unsigned>(whole));
    return format_text("%2u ", static_cast<unsigned>(whole)) + fraction_text(fraction);
  }
  if (fraction == 0) return "      ";
  return std::string("   ") + fraction_text(fraction);
}

}  // namespace vellomar
