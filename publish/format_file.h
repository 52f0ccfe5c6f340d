#pragma once
#include "platform/status.h"
// Keeper-defined layouts: a format file's text with "%" field codes (the submission
// keywords) that stand for fields of the current echo.
#include <cstddef>
#include <string>

#include "core/text_stream.h"

namespace vellomar {

struct Context;

inline constexpr std::size_t kFormatBufferSize = 1024;

// The loaded format text, at most kFormatBufferSize bytes; the caller keeps it for as long
// as entries are written through it.
struct FormatBuffer {
  std::string text;
};

// Opens `name` (retrying once with ".FMT" appended when that fails and the name has no
// "."), reads up to 1024 bytes into `buffer`. Result 0 when at least one byte was read;
// 1 when the file cannot be opened or is empty, and `buffer` then keeps what it held.
// `why`, when given, names the file and the system's reason after a failure to open it.
int load_format(Context& ctx, FormatBuffer& buffer, const std::string& name, Status* why = nullptr);

// Writes the current echo through the format text; nothing before or after it. Result 0.
int like_entry(Context& ctx, const FormatBuffer& buffer, TextStream& out);

}  // namespace vellomar
