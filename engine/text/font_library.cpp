/*
 * Finds one font face, opens it at the sizes asked for and breaks text into measured lines.
 * Measuring and layout go through font(), which goes through ready(), so the search and the file
 * read happen on first use and again only after set_font_file() clears the flags. Open fonts are
 * cached in fonts_ by size and outline. They read from the bytes in data_ for as long as they are
 * open, so data_ may change only once they are closed.
 */
#include "engine/text/font_library.h"

#include <SDL2/SDL_ttf.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#else
#include <cstdlib>
#endif

#include "engine/core/log.h"
#include "engine/text/utf8.h"

namespace zk {

namespace {

#ifndef __EMSCRIPTEN__
// A face passes when it has both of these. They are only samples, so a rarer character may still
// be missing.
constexpr FcChar32 kHanProbe = 0x4E2D;  // 中
constexpr FcChar32 kLatinProbe = 'A';

bool covers(FcPattern* p) {
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  return FcCharSetHasChar(cs, kHanProbe) && FcCharSetHasChar(cs, kLatinProbe);
}

// The string belongs to the pattern, so it is copied before the caller destroys the pattern. A
// pattern without an index gives face 0.
bool take_file(FcPattern* p, std::string& path, int& face) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0;
  FcPatternGetInteger(p, FC_INDEX, 0, &index);
  path = reinterpret_cast<const char*>(file);
  face = index;
  return true;
}
#endif

// CJK ideographs, kana, hangul and full-width forms may break a line anywhere.
bool breaks_anywhere(uint32_t cp) { return cp >= 0x2E80; }

}  // namespace

// The fonts must close while SDL_ttf is still running, so TTF_Quit comes last.
FontLibrary::~FontLibrary() {
  for (auto& [k, f] : fonts_) TTF_CloseFont(f);
  if (ttf_started_) TTF_Quit();
}

// Only resets the state. A later ready() closes the old fonts, so pointers got from font() before
// must not be used after it. An empty path makes ready() search again.
void FontLibrary::set_font_file(std::string path, int face_index) {
  path_ = std::move(path);
  face_ = face_index;
  tried_ = false;
  ok_ = false;
}

#ifdef __EMSCRIPTEN__
// The page carries its own font, cut to the characters the game's texts use.
bool FontLibrary::find_font() {
  const char* dir = std::getenv("ZK_ASSET_DIR");
  path_ = std::string(dir && dir[0] ? dir : "/asset") + "/font/game.ttf";
  face_ = 0;
  return true;
}
#else
// Takes fontconfig's best match if it has both probe characters, otherwise the first listed font
// that does. path_ and face_ change only on success.
bool FontLibrary::find_font() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return false;
  bool found = false;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn"));
  FcCharSet* want = FcCharSetCreate();
  FcCharSetAddChar(want, kHanProbe);
  FcCharSetAddChar(want, kLatinProbe);
  FcPatternAddCharSet(pat, FC_CHARSET, want);
  // FcFontMatch expects a pattern that has been through both substitution steps.
  FcConfigSubstitute(config, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  // The best match always exists; it need not cover Chinese, so check.
  if (FcPattern* m = FcFontMatch(config, pat, &result)) {
    if (covers(m)) found = take_file(m, path_, face_);
    FcPatternDestroy(m);
  }
  if (!found) {
    FcPattern* any = FcPatternCreate();
    FcPatternAddCharSet(any, FC_CHARSET, want);
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_CHARSET, nullptr);
    if (FcFontSet* set = FcFontList(config, any, os)) {
      for (int i = 0; i < set->nfont && !found; ++i)
        if (covers(set->fonts[i])) found = take_file(set->fonts[i], path_, face_);
      FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(any);
  }
  FcCharSetDestroy(want);
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
  return found;
}
#endif

bool FontLibrary::ready() {
  if (tried_) return ok_;
  // Set before the attempt, so a failure is remembered too and later calls return false without
  // trying or logging again.
  tried_ = true;
  if (!ttf_started_) {
    if (TTF_Init() != 0) {
      log("FontLibrary ready, TTF_Init failed: {}", TTF_GetError());
      return false;
    }
    ttf_started_ = true;
  }
  if (path_.empty() && !find_font()) {
    log("FontLibrary ready, failed: no font covers Chinese and Latin");
    return false;
  }
  // The file is read once; every size opens from the bytes in memory. Fonts opened from an
  // earlier file go first.
  for (auto& [k, f] : fonts_) TTF_CloseFont(f);
  fonts_.clear();
  data_.clear();
  if (SDL_RWops* file = SDL_RWFromFile(path_.c_str(), "rb")) {
    Sint64 size = SDL_RWsize(file);
    // The upper limit keeps the size within the int that open_size() passes on. An empty,
    // oversized or partly read file leaves data_ empty, and open_size() then opens by path.
    if (size > 0 && size < (Sint64{256} << 20)) {
      data_.resize(static_cast<size_t>(size));
      if (SDL_RWread(file, data_.data(), 1, data_.size()) != data_.size()) data_.clear();
    }
    SDL_RWclose(file);
  }
  TTF_Font* probe = open_size(20);
  if (!probe) {
    log("FontLibrary ready, cannot open {} face {}: {}", path_, face_, TTF_GetError());
    return false;
  }
  fonts_[{20, 0}] = probe;
  ok_ = true;
  log("FontLibrary ready, font: {} face {}", path_, face_);
  return true;
}

TTF_Font* FontLibrary::open_size(int pixel_size) {
  if (data_.empty()) return TTF_OpenFontIndex(path_.c_str(), pixel_size, face_);
  // SDL reads straight from data_ without copying it. The 1 passed below makes SDL_ttf close the
  // stream along with the font.
  SDL_RWops* mem = SDL_RWFromConstMem(data_.data(), static_cast<int>(data_.size()));
  return mem ? TTF_OpenFontIndexRW(mem, 1, pixel_size, face_) : nullptr;
}

TTF_Font* FontLibrary::font(int pixel_size, int outline) {
  if (!ready()) return nullptr;
  // Clamped before the key is built, so sizes 1000 and 5000 share one entry.
  pixel_size = std::clamp(pixel_size, 1, 1000);
  outline = std::clamp(outline, 0, 100);
  auto key = std::make_pair(pixel_size, outline);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = open_size(pixel_size);
  if (!f) {
    log("FontLibrary font, cannot open size {}: {}", pixel_size, TTF_GetError());
    return nullptr;
  }
  // The outline is a setting of the font object, so each width gets its own object and the plain
  // font stays plain.
  if (outline > 0) TTF_SetFontOutline(f, outline);
  fonts_[key] = f;
  return f;
}

int FontLibrary::line_width(std::string_view utf8, int pixel_size) {
  TTF_Font* f = font(pixel_size);
  if (!f || utf8.empty()) return 0;
  // A view need not end in a zero byte, which TTF_SizeUTF8 relies on.
  std::string s(utf8);
  int w = 0, h = 0;
  TTF_SizeUTF8(f, s.c_str(), &w, &h);
  return w;
}

int FontLibrary::line_height(int pixel_size) {
  TTF_Font* f = font(pixel_size);
  return f ? TTF_FontLineSkip(f) : pixel_size;
}

// The lines point into `text`, which must outlive them. "ab\n\ncd" gives "ab", "" and "cd" with
// first_char 0, 3 and 4; empty text gives one empty line. Without a font each width is 0, so
// nothing wraps.
std::vector<FontLibrary::Line> FontLibrary::layout(std::string_view text, int pixel_size,
                                                   int wrap_width) {
  std::vector<Line> lines;
  size_t char_index = 0;
  size_t pos = 0;
  while (true) {
    size_t nl = text.find('\n', pos);
    std::string_view para = text.substr(pos, nl == std::string_view::npos ? text.size() - pos : nl - pos);
    size_t para_first = char_index;
    if (wrap_width <= 0 || line_width(para, pixel_size) <= wrap_width) {
      lines.push_back({para, para_first, line_width(para, pixel_size)});
      char_index += utf8::length(para);
    } else {
      // Greedy: keep the longest prefix that fits, ending at a break opportunity.
      size_t start = 0, start_char = para_first;
      while (start < para.size()) {
        // best_end is where the line stops and best_next where the following one starts; they
        // differ when a space is dropped. If "ab cd" fits up to "ab ", the space at 2 sets
        // best_end to 2 and best_next to 3, so "cd" starts at character 3.
        size_t best_end = std::string_view::npos, best_next = 0;
        size_t i = start, chars = 0, best_chars = 0, best_next_chars = 0;
        while (i < para.size()) {
          size_t n = utf8::sequence_length(para, i);
          auto cps = utf8::decode(para.substr(i, n));
          uint32_t cp = cps.empty() ? 0 : cps[0];
          size_t end = i + n;
          bool fits = line_width(para.substr(start, end - start), pixel_size) <= wrap_width;
          if (!fits) break;
          ++chars;
          size_t next = end < para.size() ? end : para.size();
          uint32_t next_cp = 0;
          if (next < para.size()) {
            auto d = utf8::decode(para.substr(next, utf8::sequence_length(para, next)));
            next_cp = d.empty() ? 0 : d[0];
          }
          if (cp == ' ') {
            best_end = i;  // the line ends before the space, which is dropped
            best_chars = chars - 1;
            best_next = end;
            best_next_chars = chars;
          } else if (next >= para.size() || breaks_anywhere(cp) || breaks_anywhere(next_cp) ||
                     next_cp == ' ') {
            best_end = end;
            best_chars = chars;
            best_next = end;
            best_next_chars = chars;
          }
          i = end;
        }
        if (best_end == std::string_view::npos) {
          // One word longer than the box: break it where it stops fitting (at least one char).
          size_t n = i > start ? i - start : utf8::sequence_length(para, start);
          // With room for three letters, "abcdef" becomes "abc" and "def". If not even one
          // character fits, it is taken anyway, so start moves on and the loop ends.
          best_end = best_next = start + n;
          best_chars = best_next_chars = std::max<size_t>(1, utf8::length(para.substr(start, n)));
        }
        std::string_view piece = para.substr(start, best_end - start);
        lines.push_back({piece, start_char, line_width(piece, pixel_size)});
        start = best_next;
        start_char += best_next_chars;
        (void)best_chars;
        while (start < para.size() && para[start] == ' ') {  // spaces at a break are dropped
          ++start;
          ++start_char;
        }
      }
      char_index = para_first + utf8::length(para);
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
    ++char_index;  // the newline counts as a character of the text
  }
  return lines;
}

}  // namespace zk
