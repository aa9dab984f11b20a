/*
 * Logs each advert request and otherwise changes nothing, except that init also raises the flag
 * behind initialised(). No call here emits a result signal, so a screen that waits for one before
 * it shows an advert or grants a reward goes on waiting.
 */
#include "global/advert_plugin.h"

#include "engine/core/log.h"

namespace zk {

void AdvertPlugin::init(const std::string& channel, const std::string& app_id) {
  log("AdvertPlugin init, channel: {}, app_id: {} (no adverts on this platform)", channel, app_id);
  initialised_ = true;
}

void AdvertPlugin::loadFullScreenVideo(const std::string& ad_id) {
  log("AdvertPlugin loadFullScreenVideo, ad_id: {}", ad_id);
}
void AdvertPlugin::showFullScreenVideo() { log("AdvertPlugin showFullScreenVideo"); }
void AdvertPlugin::loadInterstitial(const std::string& ad_id) {
  log("AdvertPlugin loadInterstitial, ad_id: {}", ad_id);
}
void AdvertPlugin::showInterstitial() { log("AdvertPlugin showInterstitial"); }
void AdvertPlugin::loadRewardVideo(const std::string& ad_id) {
  log("AdvertPlugin loadRewardVideo, ad_id: {}", ad_id);
}
void AdvertPlugin::showRewardVideo() { log("AdvertPlugin showRewardVideo"); }

}  // namespace zk
