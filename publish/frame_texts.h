#pragma once
// The header and footer texts of a kind of output: NAME.HDR and NAME.FTR in the current
// folder. The texts of the last load stay for the run, since some lists write a footer loaded
// by an earlier list.
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace vellomar {

struct FrameTexts {
  std::string header;  // empty: no header file
  std::string footer;
};

// Replaces both texts with those of `kind`.HDR and `kind`.FTR, read as text (CR LF as LF); a
// missing file leaves its text empty. An ESC as the file's last byte is dropped, and a text
// ends at a NUL byte.
void load_frame_texts(FileSystem& fs, std::string_view kind, FrameTexts& frames);

}  // namespace vellomar
