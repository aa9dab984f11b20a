#pragma once

#include <string>

#include "engine/core/signal.h"

namespace zk {

// Adverts exist only in mobile store builds. This desktop build keeps the same calls so the
// screens that use them stay intact; every call only logs, and no result ever arrives.
class AdvertPlugin {
 public:
  void init(const std::string& channel, const std::string& app_id);
  void loadFullScreenVideo(const std::string& ad_id);
  void showFullScreenVideo();
  void loadInterstitial(const std::string& ad_id);
  void showInterstitial();
  void loadRewardVideo(const std::string& ad_id);
  void showRewardVideo();
  bool initialised() const { return initialised_; }

  // Result callbacks carry a type string ("onADLoaded", "onReward", ...).
  Signal<const std::string&> full_screen_video_result;
  Signal<const std::string&> interstitial_result;
  Signal<const std::string&> reward_video_result;

 private:
  bool initialised_ = false;
};

}  // namespace zk
