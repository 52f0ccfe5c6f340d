#include "publish/frame_texts.h"

namespace vellomar {
namespace {

std::string read_frame(FileSystem& fs, const std::string& path) {
  std::string bytes;
  if (fs.is_directory(path) || !fs.read_file(path, bytes).ok()) return {};
  const std::size_t size = bytes.size();
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  // The byte at the file's last position, counted in the text as read: an editor's end mark.
  if (size > 0 && size - 1 < text.size() && text[size - 1] == 27) text.resize(size - 1);
  const std::size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

}  // namespace

void load_frame_texts(FileSystem& fs, std::string_view kind, FrameTexts& frames) {
  const std::string name(kind);
  frames.header = read_frame(fs, name + ".HDR");
  frames.footer = read_frame(fs, name + ".FTR");
}

}  // namespace vellomar
