/*
 * Runs the lobby's list of saved archives and the preview beside it. The controls are built once,
 * and each rebuild then refills the rows from GlobalArchive, keeping the archives of the current
 * mode (local or network), newest first. Focusing a row previews its archive and pressing it does
 * the same with a click, so whatever was previewed last is also the chosen archive. That choice is
 * kept as a copy of the archive plus its id as a number, and deletion works from the number.
 * build() must run before the other steps, since they use the controls it creates and the frame
 * buttons it is given.
 */
#include "scene/lobby_archive_panel.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"
#include "engine/ui/box_container.h"
#include "engine/ui/scroll_container.h"
#include "global/global_archive.h"
#include "scene/lobby.h"
#include "scene/lobby_archive_snapshot.h"
#include "scene/lobby_button.h"
#include "scene/lobby_level_panel.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_widgets.h"

namespace zk {

using namespace lobby_widgets;

namespace {

// The two special levels are tested before the region ranges, and a level that matches nothing
// gets the meadow, so there is a backdrop for every value.
std::string region_backdrop(GameScene level) {
  if (level == GameScene::LEVEL_BOSS) return "background/boss_lair/backdrop.svg";
  if (level == GameScene::LEVEL_ENDLESS) return "background/endless/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL1_1, GameScene::LEVEL1_3)) return "background/sea_island/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL2_1, GameScene::LEVEL2_3)) return "background/maple_farm/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL3_1, GameScene::LEVEL3_3)) return "background/snowy_valley/backdrop.svg";
  return "background/meadow/backdrop.svg";
}

// The date and the time of day of a compact date-time, as numbers (0 for what is not a number).
std::pair<int64_t, int64_t> date_time_parts(const std::string& compact) {
  // "12_0905" gives {12, 905}. Without an underscore the whole text is taken as the date and the
  // time is 0.
  auto cut = compact.find('_');
  std::string date = compact.substr(0, cut);
  std::string time = cut == std::string::npos ? std::string() : compact.substr(cut + 1);
  auto number = [](const std::string& s) -> int64_t {
    // Eighteen digits always fit in int64_t and nineteen may not, so longer text counts as 0 and
    // strtoll cannot overflow.
    if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    return std::strtoll(s.c_str(), nullptr, 10);
  };
  return {number(date), number(time)};
}

}  // namespace

// In a language other than these two, the kind, mode and level words are empty and only the time
// and the level code carry information. An endless archive has no level word in any language.
std::string LobbyArchivePanel::itemText(const Archive& archive, const std::string& language) {
  bool zh = language == LanguageZH, en = language == LanguageEN;
  std::string kind = zh ? (archive.is_network_game ? "联机" : "本地")
                     : en ? (archive.is_network_game ? "Network" : "Local")
                          : "";
  bool story = archive.game_mode == GameMode::STORY;
  std::string mode = zh ? (story ? "故事" : "无尽") : en ? (story ? "Story" : "Endless") : "";
  std::string word = story ? (zh ? "关卡" : en ? "Level" : "") : "";
  return fmt::format("{} {} {} {} {}", GlobalUtil::GetDisplayDateTime(archive.update_time, language), kind, mode, word,
                     LobbyLevelPanel::levelCode(archive.game_level));
}

// Pairs compare by date first and by time only when the dates are equal. Times that cannot be read
// become {0, 0} and sink to the end, and the stable sort keeps archives with equal times in their
// stored order.
void LobbyArchivePanel::sortNewestFirst(std::vector<Archive>& archives) {
  auto newer = [](const Archive& a, const Archive& b) { return date_time_parts(a.update_time) > date_time_parts(b.update_time); };
  std::stable_sort(archives.begin(), archives.end(), newer);
}

void LobbyArchivePanel::build(LobbyPlate* p, LobbyButton* left, LobbyButton* right) {
  left_button_ = left;
  right_button_ = right;
  auto* list_frame = p->add<LobbyPlate>("ListFrame", Color::rgb8(255, 241, 214));
  list_frame->set_rect({50, 50, 1060, 860});
  list_frame->set_shadow(false);
  list_frame->set_radius(40);
  scroll_ = p->add<ScrollContainer>("ArchiveScrollContainer");
  scroll_->set_rect({80, 80, 1000, 800});
  list_ = scroll_->add<VBoxContainer>("ArchiveVBoxContainer");
  list_->set_separation(30);
  list_->set_size({1000, 0});
  empty_label_ = add_label(p, "EmptyLabel", {80, 80, 1000, 800}, 52, Color::rgb8(160, 140, 150));
  empty_label_->set_key("lobby_no_archive");

  auto* view = p->add<LobbyPlate>("ArchiveView", Color::rgb8(58, 40, 51));
  view->set_rect({1160, 50, 800, 460});
  view->set_radius(28);
  view->set_shadow(false);
  picture_ = view->add<LobbyArchiveSnapshot>("Snapshot");
  picture_->set_centered(false);
  picture_->set_position({10, 10});
  picture_->set_size({780, 440});
  // Avatars stay hidden until a preview fills them. They stand 130 apart, so the third (i = 2) is
  // at x = 90 + 260 = 350.
  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto* a = view->add<Sprite>(fmt::format("Avatar{}", i + 1));
    a->set_position({90.0 + i * 130.0, 370});
    a->set_scale({0.75, 0.75});
    a->hide();
    avatars_.push_back(a);
  }
  // With a caption, the row splits into 380 for the caption and 420 for the value, which together
  // match the 800 of the picture above. Without one, the value takes the full width.
  auto info_row = [&](const char* caption_name, const char* caption_key, const char* value_name, double y) {
    if (caption_key) {
      add_label(p, caption_name, {1160, y, 380, 80}, 46, kInk, 0, Label::Align::kLeft)->set_key(caption_key);
      return add_label(p, value_name, {1540, y, 420, 80}, 50, LobbyButton::kPinkShade, 0, Label::Align::kRight);
    }
    return add_label(p, value_name, {1160, y, 800, 80}, 50, LobbyButton::kBlueShade, 0, Label::Align::kLeft);
  };
  info_label_ = info_row(nullptr, nullptr, "ArchiveGameInfoLabel", 530);
  player_label_ = info_row("PlayerCaption", "lobby_archive_players", "ArchiveGamePlayerLabel", 610);
  score_label_ = info_row("ScoreCaption", "lobby_archive_score", "ArchiveGameScoreLabel", 690);
  delete_button_ = add_button(p, "DeleteButton", "lobby_delete_archive", {1160, 790, 800, 120}, LobbyButton::kPink,
                              LobbyButton::kPinkShade);
}

void LobbyArchivePanel::followFocus() { scroll_->set_follow_focus(true); }

void LobbyArchivePanel::rebuild() {
  lobby_.playClick();
  // Old rows are hidden as well as queued for freeing, so they do not show beside the new ones
  // while they wait to go.
  for (auto& child : list_->children()) {
    child->queue_free();
    child->set_visible(false);
  }
  listed_.clear();
  auto* ga = lobby_.context()->find<GlobalArchive>();
  bool network = !lobby_.isLocal();
  // Without a GlobalArchive the list stays empty and the panel takes its empty state below.
  if (ga)
    for (const Archive& a : ga->archive_total)
      if (a.is_network_game == network) listed_.push_back(a);
  sortNewestFirst(listed_);

  std::string lang = lobby_.language();
  LobbyButton* first = nullptr;
  for (size_t i = 0; i < listed_.size(); ++i) {
    const Archive& a = listed_[i];
    Color fill = i % 2 == 0 ? LobbyButton::kBlue : LobbyButton::kGreen;
    Color shade = i % 2 == 0 ? LobbyButton::kBlueShade : LobbyButton::kGreenShade;
    auto* item = list_->add<LobbyButton>("ArchiveItem", "", fill, shade);
    item->set_size({1000, 120});
    item->set_minimum_size({0, 120});
    item->set_focusable(true);
    add_button_label(item, 46, Label::Align::kLeft)->set_text(itemText(a, lang));
    // The handlers hold their own copy of the id, because `a` refers into listed_, which the next
    // rebuild clears.
    std::string id = a.archive_id;
    item->pressed.connect(&lobby_, [this, id] { select(id); });
    // The preview follows the focus; pressing chooses (with its click).
    item->focus_entered.connect(&lobby_, [this, id] { preview(id); });
    if (!first) first = item;
  }
  // `first` doubles as the sign that there are rows: while it is null, the empty notice shows and
  // deleting is disabled.
  empty_label_->set_visible(!first);
  delete_button_->set_disabled(!first);
  if (first) {
    scroll_->set_scroll(0);
    first->grab_focus();
    right_button_->set_disabled(false);
    right_button_->show();
    select(listed_.front().archive_id);
  } else {
    // Clears what the last preview left, which matters after the final archive is deleted. Focus
    // goes to the left button, since there is no row to take it and the right button is hidden.
    picture_->set_picture("");
    static_cast<LobbyArchiveSnapshot*>(picture_)->set_file("");
    for (auto* a : avatars_) a->hide();
    info_label_->set_text("");
    player_label_->set_text("");
    score_label_->set_text("");
    snapshot_.clear();
    right_button_->set_disabled(true);
    right_button_->hide();
    left_button_->grab_focus();
  }
}

void LobbyArchivePanel::select(const std::string& archive_id) {
  lobby_.playClick();
  preview(archive_id);
}

// Makes the archive the chosen one and fills the preview from it. An unknown id is only logged,
// leaving the earlier choice and preview as they were.
void LobbyArchivePanel::preview(const std::string& archive_id) {
  auto* ga = lobby_.context()->find<GlobalArchive>();
  const Archive* a = ga ? ga->findArchive(archive_id) : nullptr;
  if (!a) {
    log("Lobby selectArchive, no archive with id: {}", archive_id);
    return;
  }
  right_button_->set_disabled(false);
  selected = *a;
  // Deletion turns this number back into an id, so ids must be plain decimal integers: "7" becomes
  // 7 and then "7" again.
  selected_index = std::atoi(archive_id.c_str());
  // The saved picture, or the level's scenery when it cannot be shown; its players either way.
  // Only a picture of the archive's own is read.
  bool own = ga->isOwnSnapshotPath(a->game_snapshot);
  // Ownership is tested first, so the disk is not even asked about a path that is not the
  // archive's own.
  snapshot_ = own && files::exists(a->game_snapshot) ? a->game_snapshot : std::string();
  if (snapshot_.empty()) log("Lobby selectArchive, snapshot cannot be loaded: {}", a->game_snapshot);
  static_cast<LobbyArchiveSnapshot*>(picture_)->set_file(snapshot_);
  picture_->set_picture(region_backdrop(a->game_level));
  // `n` counts every player and the score sums them all, including players beyond the last avatar.
  // With two players, the avatars from index 2 on are hidden afterwards.
  size_t n = 0;
  int64_t score = 0;
  for (auto& [id, player] : a->players) {
    if (n < avatars_.size()) {
      avatars_[n]->set_picture(avatar_picture(player.character_type));
      avatars_[n]->show();
    }
    ++n;
    score += player.score;
  }
  for (size_t i = n; i < avatars_.size(); ++i) avatars_[i]->hide();
  info_label_->set_key(LobbyLevelPanel::levelTitleKey(a->game_level));
  // A level with no title key gets its line blanked explicitly, so the title of the archive
  // previewed before cannot remain.
  if (LobbyLevelPanel::levelTitleKey(a->game_level).empty()) info_label_->set_text("");
  player_label_->set_text(std::to_string(a->players.size()));
  score_label_->set_text(std::to_string(score));
  log("Lobby selectArchive, archive_id: {}", archive_id);
}

void LobbyArchivePanel::deleteSelected() {
  lobby_.playClick();
  auto* ga = lobby_.context()->find<GlobalArchive>();
  // selected_index keeps its last value when the list becomes empty, so the empty check stops a
  // stale number from being used.
  if (!ga || listed_.empty()) return;
  log("Lobby deleteArchive, index: {}", selected_index);
  // The archive must be removed before the rebuild, which reads the remaining ones and chooses the
  // newest of them.
  ga->removeArchive(std::to_string(selected_index));
  rebuild();
  ga->saveArchive(false);
}


}  // namespace zk
