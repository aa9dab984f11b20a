#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _TTF_Font;
typedef struct _TTF_Font TTF_Font;

namespace zk {

// The game's font: one face found through fontconfig that covers both Chinese and Latin
// (WenQuanYi Micro Hei on Debian), opened lazily per pixel size and outline width. Kept in the
// Context; main thread only.
class FontLibrary {
 public:
  FontLibrary() = default;
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Uses this file instead of asking fontconfig (tests, bundled fonts).
  void set_font_file(std::string path, int face_index = 0);
  // Finds and checks the font; false (logged once) if no usable font exists.
  bool ready();
  const std::string& font_path() const { return path_; }
  int face_index() const { return face_; }

  // The font at `pixel_size` with an outline of `outline` pixels (0 = none); null if unusable.
  TTF_Font* font(int pixel_size, int outline = 0);
  // Width in pixels of one line of text.
  int line_width(std::string_view utf8, int pixel_size);
  int line_height(int pixel_size);

  struct Line {
    std::string_view text;  // a slice of the laid-out text
    size_t first_char = 0;  // index of its first code point in the whole text
    int width = 0;
  };
  // Splits text into lines at newlines and, when wrap_width > 0, before a word (or a CJK
  // character) that would cross wrap_width.
  std::vector<Line> layout(std::string_view utf8, int pixel_size, int wrap_width);

 private:
  bool find_font();
  TTF_Font* open_size(int pixel_size);

  std::string path_;
  int face_ = 0;
  bool tried_ = false;
  bool ok_ = false;
  bool ttf_started_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;
  std::vector<char> data_;  // the font file, read once
};

}  // namespace zk
