#include "engine/render/qr_code.h"

#ifndef __EMSCRIPTEN__
#include <qrencode.h>
#endif

#include "engine/core/log.h"
#include "engine/render/canvas.h"

namespace zk {

namespace {
constexpr int kQuietModules = 4;  // the light margin readers need around the code
}

void QrCode::set_text(const std::string& text) {
  if (text == text_) return;
  text_ = text;
  width_ = 0;
  modules_.clear();
#ifndef __EMSCRIPTEN__  // a page never shows one: browsers do not host
  if (text.empty()) return;
  QRcode* code = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
  if (!code) {
    log("QrCode cannot encode a text of {} bytes", text.size());
    return;
  }
  width_ = code->width;
  modules_.resize(static_cast<size_t>(width_) * width_);
  for (size_t i = 0; i < modules_.size(); ++i) modules_[i] = code->data[i] & 1;
  QRcode_free(code);
#endif
}

void QrCode::draw(Canvas& canvas) {
  if (width_ <= 0 || side_ <= 0.0) return;
  const double m = side_ / (width_ + 2 * kQuietModules);
  canvas.fill_rect({0.0, 0.0, side_, side_}, Color{1.0, 1.0, 1.0, 1.0});
  const Color ink{0.0, 0.0, 0.0, 1.0};
  // One rectangle per run of dark modules in a row.
  for (int y = 0; y < width_; ++y) {
    for (int x = 0; x < width_;) {
      if (!dark(x, y)) {
        ++x;
        continue;
      }
      int run = x;
      while (run < width_ && dark(run, y)) ++run;
      canvas.fill_rect({(kQuietModules + x) * m, (kQuietModules + y) * m, (run - x) * m, m}, ink);
      x = run;
    }
  }
}

}  // namespace zk
