#include <gtest/gtest.h>

#include <string>

#include "engine/render/qr_code.h"

namespace zk {
namespace {

// The three finder patterns: a dark 7 x 7 ring around a light ring around a dark 3 x 3 square.
bool finder_at(const QrCode& qr, int x0, int y0) {
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      if (qr.dark(x0 + x, y0 + y) != (ring || core)) return false;
    }
  return true;
}

TEST(QrCode, AnAddressBecomesAReadableSymbol) {
  QrCode qr;
  qr.set_text("http://192.168.100.200:47768/");
  // 29 bytes at level M fit version 3 (29 modules a side); 17 + 4 * version in any case.
  ASSERT_GT(qr.width(), 0);
  EXPECT_EQ((qr.width() - 17) % 4, 0);
  EXPECT_EQ(qr.width(), 29);
  int w = qr.width();
  EXPECT_TRUE(finder_at(qr, 0, 0));
  EXPECT_TRUE(finder_at(qr, w - 7, 0));
  EXPECT_TRUE(finder_at(qr, 0, w - 7));
  EXPECT_FALSE(finder_at(qr, w - 7, w - 7));
  // Timing pattern: row 6 alternates between the finders.
  for (int x = 8; x < w - 8; ++x) EXPECT_EQ(qr.dark(x, 6), x % 2 == 0) << x;

  qr.set_text("");
  EXPECT_EQ(qr.width(), 0);
}

}  // namespace
}  // namespace zk
