/*
 * Checks the date texts, the choice of a local network address, the platform questions and the
 * saving of snapshots. The formatting and address rules are static functions tried with fixed
 * input. The rest goes through the fixture's util, which a test steers through the simulated clock
 * and the context and observes through the captured log lines.
 */
#include <unistd.h>

#include "persist_fixture.h"

namespace zk {
namespace {

using test::PersistFixture;
using UtilTest = PersistFixture;

TEST_F(UtilTest, CompactDateTimeDropsLeadingZerosOfTheTime) {
  struct Case {
    int h, mi, s;
    const char* want;
  };
  // The time is written as one number, hours x 10000 + minutes x 100 + seconds: 09:05:07 becomes
  // 90507 and midnight becomes 0.
  const Case cases[] = {
      {0, 0, 0, "20230105_0"},       {0, 0, 5, "20230105_5"},         {0, 0, 7, "20230105_7"},
      {9, 5, 7, "20230105_90507"},   {10, 0, 0, "20230105_100000"},   {23, 59, 59, "20230105_235959"},
  };
  for (const auto& c : cases) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from zero, so this is January 2023.
    t.tm_year = 123, t.tm_mon = 0, t.tm_mday = 5, t.tm_hour = c.h, t.tm_min = c.mi, t.tm_sec = c.s;
    EXPECT_EQ(GlobalUtil::FormatCompactDateTime(t), c.want);
  }
  // The tree's clock drives "now": the fixture starts at 2022-11-22 21:01:01 UTC.
  EXPECT_EQ(util.GetNowFormatDateTime(), "20221122_210101");
  set_time(2022, 11, 23, 0, 0, 0);
  EXPECT_EQ(util.GetNowFormatDateTime(), "20221123_0");
  EXPECT_EQ(util.GetNowTimestamp(), 1669161600);
}

TEST_F(UtilTest, ReadableDateTimeNeedsExactlyTwoPieces) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Reading pads the time back to six digits, so "5" is 00:00:05 and an empty or wordy time is
  // midnight. No underscore, or more than one, gives an empty text.
  const Case cases[] = {
      {"20221122_210101", "20221122 21:01:01"}, {"20221122_90507", "20221122 09:05:07"},
      {"20221122_0", "20221122 00:00:00"},      {"20221122_235959", "20221122 23:59:59"},
      {"20221122_5", "20221122 00:00:05"},      {"20221122_", "20221122 00:00:00"},
      {"20221122_abc", "20221122 00:00:00"},    {"20221122", ""},
      {"2022_11_22", ""},                       {"", ""},
      {"20221122_99999999999999999999", "20221122 99999999999:99:99"},
  };
  for (const auto& c : cases) EXPECT_EQ(GlobalUtil::GetFormatDateTime(c.in), c.want) << c.in;
}

TEST_F(UtilTest, DisplayDateTimeIsInThePlayersLanguage) {
  struct Case {
    const char* in;
    const char* language;
    const char* want;
  };
  // Seconds are left out of the display form. An unknown language, month 13 or a letter in the
  // date falls back to the plain readable form, and text that form cannot read stays empty.
  const Case cases[] = {
      {"20270101_224438", "zh", "2027年1月1日 22:44"}, {"20270101_224438", "en", "1 Jan 2027, 22:44"},
      {"20221122_90507", "en", "22 Nov 2022, 09:05"},  {"20221122_5", "zh", "2022年11月22日 00:00"},
      {"20221122_5", "fr", "20221122 00:00:05"},       {"20221322_5", "en", "20221322 00:00:05"},
      {"2022112x_5", "en", "2022112x 00:00:05"},       {"garbage", "zh", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GlobalUtil::GetDisplayDateTime(c.in, c.language), c.want) << c.in << " " << c.language;
}

TEST_F(UtilTest, LocalNetworkAddressIsTheFirst192168One) {
  EXPECT_EQ(GlobalUtil::PickLocalNetworkIP({"127.0.0.1", "10.0.0.7"}), "");
  // List order decides between two matches, and other private ranges such as 172.16 are passed
  // over.
  EXPECT_EQ(GlobalUtil::PickLocalNetworkIP({"172.16.0.2", "192.168.3.4", "192.168.0.9"}), "192.168.3.4");
  EXPECT_EQ(GlobalUtil::PickLocalNetworkIP({}), "");
  std::string ip = util.GetLocalNetworkIP();  // whatever this machine has, in the right form
  EXPECT_TRUE(ip.empty() || ip.rfind("192.168.", 0) == 0) << ip;
  EXPECT_TRUE(logged("addresses: "));
}

TEST_F(UtilTest, PlatformTests) {
  EXPECT_EQ(GlobalUtil::OSName(), "X11");
  EXPECT_TRUE(util.isDesktop());
  EXPECT_FALSE(util.isMobile());
  EXPECT_FALSE(util.isWeb());
  EXPECT_TRUE(logged("current os is: X11"));
  EXPECT_TRUE(GlobalUtil::isMobileOS("iOS"));
  EXPECT_TRUE(GlobalUtil::isWebOS("HTML5"));
  // Names must match exactly, including case, so "x11" belongs to no group.
  for (const char* other : {"Linux", "", "x11"})
    EXPECT_FALSE(GlobalUtil::isDesktopOS(other) || GlobalUtil::isMobileOS(other) || GlobalUtil::isWebOS(other));
}

TEST_F(UtilTest, SnapshotGoesThroughTheFrameCapture) {
  std::string target = path("snap.png");
  EXPECT_FALSE(util.SaveGameSnapshot(target));  // headless: nothing to capture
  EXPECT_TRUE(logged("GlobalUtil SaveGameSnapshot failed, file_path: " + target));
  EXPECT_FALSE(files::exists(target));

  test::FakeCapture capture;
  context.provide<FrameCapture>(&capture);
  EXPECT_TRUE(util.SaveGameSnapshot(target, kArchiveSnapshotSize));
  EXPECT_EQ(read("snap.png"), "PNG");
  ASSERT_EQ(capture.paths.size(), 1u);
  // The requested size reaches the capture unchanged.
  EXPECT_TRUE(capture.paths[0].ends_with(" 477x268"));
  EXPECT_EQ(files::list_files(dir), std::vector<std::string>{"snap.png"});

  capture.fail = true;
  // The headless attempt above logged the same prefix and would satisfy the check below.
  lines.clear();
  EXPECT_FALSE(util.SaveGameSnapshot(target));
  EXPECT_TRUE(logged("GlobalUtil SaveGameSnapshot failed"));
  EXPECT_EQ(read("snap.png"), "PNG");  // the old picture stays
  // capture is a local that dies before the fixture's context, so the context must not keep its
  // address.
  context.provide<FrameCapture>(nullptr);
}

}  // namespace
}  // namespace zk
