/*
 * Keeps the players' records in the workflow's player_info_map in step with their bodies on the
 * field and their indicators in the HUD. Most methods look a record up by player id through
 * recordOf and do nothing when there is none. A change goes into the record first, then to the
 * HUD, and the spawner removes or creates the body to match. step drives the borrowing of lives
 * from the keys and brings bots back, and in a network game the client's own losses and borrowed
 * lives are sent on. The same records are copied into the archive, together with the play time
 * counted so far.
 */
#include "scene/level_player_records.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "element/UI/hud.h"
#include "element/player_pivot.h"
#include "element/throwable_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_progress.h"
#include "global/global_util.h"
#include "scene/base_level.h"
#include "scene/level_hints.h"
#include "scene/level_spawner.h"
#include "scene/level_sync.h"

namespace zk {

namespace {

// A player body fades in over a second when it appears; the archive picture waits that out.
constexpr double kArchivePictureDelay = 1.25;

}  // namespace

LevelPlayerRecords::LevelPlayerRecords(BaseLevel& level) : level_(level) {}

// Does nothing unless the game is being played. The borrow keys work in local and network games
// alike, while the hint and the return of bots belong to local games only.
void LevelPlayerRecords::step(GameWorkflow& wf) {
  auto* input = level_.context()->find<InputMap>();
  // 1. Borrow actions.
  if (wf.game_playing && input) {
    const std::string* keys[4] = {&level_.player1_borrow_key, &level_.player2_borrow_key,
                                  &level_.player3_borrow_key, &level_.player4_borrow_key};
    // The index becomes the PlayerType, so the keys above must stay in the order of its values 0
    // to 3.
    for (int i = 0; i < 4; ++i)
      if (input->is_action_just_pressed(*keys[i]))
        level_.on_borrow_key_pressed(static_cast<PlayerType>(i));
  }
  // 2. The borrow hint and the bots' return, in a local game.
  if (!wf.is_network_game && wf.game_playing) {
    // A living bot counts as well. With nobody alive there is neither a hint nor a returning bot.
    bool anyone_alive = false;
    for (const auto& [id, info] : wf.player_info_map)
      if (info.lives > 0) anyone_alive = true;
    if (anyone_alive) {
      level_.hints().showBorrowHint();
      // One bot at most comes back per interval: the first without lives, in map order. Its id is
      // copied because bringing it back changes the maps.
      if (level_.now() - level_.latest_bot_die_timestamp >= kBotBorrowTimeInterval) {
        std::string back;
        for (const auto& [id, info] : wf.player_info_map)
          if (info.is_bot && info.lives <= 0) {
            back = id;
            break;
          }
        if (!back.empty()) {
          // Restarting the interval here makes the next bot wait its full length. playerLostLife
          // restarts it too when a bot runs out of lives.
          level_.latest_bot_die_timestamp = level_.now();
          level_.playerBorrowLife(back);
        }
      }
    }
  }
}

// The pointer leads into player_info_map itself, so writing through it changes the game's record.
// It must not be used after that entry is erased or revertGameInfo has replaced the map.
PlayerInfo* LevelPlayerRecords::recordOf(const std::string& player_id) const {
  auto* wf = level_.workflow();
  if (!wf) return nullptr;
  auto it = wf->player_info_map.find(player_id);
  return it != wf->player_info_map.end() ? &it->second : nullptr;
}

void LevelPlayerRecords::playerGainScore(const std::string& player_id, int delta_score) {
  PlayerInfo* info = recordOf(player_id);
  if (!info) return;
  // The sum is held to the limit, and the HUD is given the stored result, so the two agree even
  // when part of the gain is cut off.
  info->score = bounded_add(info->score, delta_score, kMaxPlayerScore);
  level_.hud()->setIndicatorScore(info->player_type, info->score);
  level_.hud()->pulseScore(info->player_type);
  log("BaseLevel playerGainScore, player: {}, delta_score: {}", player_id, delta_score);
}

void LevelPlayerRecords::playerGainLife(const std::string& player_id, int delta_life) {
  PlayerInfo* info = recordOf(player_id);
  if (!info) return;
  info->lives = static_cast<int>(bounded_add(info->lives, delta_life, kMaxPlayerLives));
  level_.hud()->setIndicatorLives(info->player_type, info->lives);
}

void LevelPlayerRecords::playerThrewNothing(const std::string& player_id) {
  if (PlayerInfo* info = recordOf(player_id)) level_.hud()->shakeEmptySlot(info->player_type);
}

void LevelPlayerRecords::playerLostLife(const std::string& player_id) {
  if (!level_.workflow()) return;
  HUD* hud = level_.hud();
  PlayerInfo* info = recordOf(player_id);
  // A life is taken only while the player has a body on the field, so a further hit after the body
  // is gone costs nothing.
  if (info && level_.player_node_map.get(player_id)) {
    if (info->lives > 0) info->lives -= 1;
    hud->setIndicatorLives(info->player_type, info->lives);
    hud->clearThrowableIcons(info->player_type);
    // The count goes to zero together with the icons cleared above, or the HUD and the record
    // would disagree.
    info->throwables = 0;
    if (info->lives <= 0) {
      level_.spawner().removePlayer(player_id);
      if (info->is_bot) level_.latest_bot_die_timestamp = level_.now();
    }
  }
  // Sent only for this client's own player, so the loss of another seat is not reported from here.
  if (level_.isNetworkGame() && player_id == level_.clientId())
    level_.levelSync()->send(API_PLAYER_LOST_LIFE, PlayerLostLifeData{player_id});
}

// Swaps the body for a new one and leaves the number of lives alone. Without a body on the field
// nothing happens.
void LevelPlayerRecords::playerReborn(const std::string& player_id) {
  PlayerInfo* info = recordOf(player_id);
  if (!info || !level_.player_node_map.get(player_id)) return;
  level_.playEffect(BaseLevel::kRebornSound);
  level_.spawner().removePlayer(player_id);
  level_.spawner().spawnPlayerInPlay(*info);
}

// The record stays in the map so that playerBack can find it. A second call for the same player
// returns early, because the id is already in away_players_.
void LevelPlayerRecords::playerAway(const std::string& player_id) {
  PlayerInfo* info = recordOf(player_id);
  if (!info || away_players_.count(player_id)) return;
  log("BaseLevel playerAway, player: {}", player_id);
  away_players_.insert(player_id);
  level_.spawner().removePlayer(player_id);
  // The ids are gathered first, because removing throwables while walking their map could upset
  // the loop.
  std::vector<std::string> thrown;
  for (const auto& [tid, ref] : level_.throwable_node_map)
    if (ThrowablePivot* t = ref.get(); t && t->getPlayerId() == player_id) thrown.push_back(tid);
  for (const auto& tid : thrown) level_.removeThrowable(tid);
  level_.hud()->setIndicatorAway(info->player_type, true);
}

void LevelPlayerRecords::playerBack(const PlayerInfo& info) {
  HUD* hud = level_.hud();
  PlayerInfo* kept = recordOf(info.client_id);
  if (!kept) return;
  log("BaseLevel playerBack, player: {}, lives: {}, score: {}", info.client_id, info.lives,
      info.score);
  away_players_.erase(info.client_id);
  // Only lives, balloons, throwables and score are taken over from the message. All other fields,
  // such as the player type, stay as they were kept here.
  PlayerInfo record = *kept;
  record.lives = info.lives;
  record.balloons = info.balloons;
  record.throwables = std::clamp(info.throwables, 0, kMaxThrowableNum);
  record.score = info.score;
  *kept = record;
  // Clears a body that may still be standing, so the spawn below does not give one player two.
  level_.spawner().removePlayer(info.client_id);
  hud->setIndicatorAway(record.player_type, false);
  hud->setIndicatorLives(record.player_type, record.lives);
  hud->setIndicatorScore(record.player_type, record.score);
  hud->clearThrowableIcons(record.player_type);
  // Only the number of throwables comes back: the type behind each icon is decided anew.
  for (int i = 0; i < record.throwables; ++i)
    hud->addThrowableIcon(record.player_type, level_.decideThrowableType());
  if (record.lives <= 0) return;  // out of lives: it may borrow one, as before
  level_.spawner().spawnPlayerInPlay(record);
}

void LevelPlayerRecords::playerGone(const std::string& player_id) {
  PlayerInfo* info = recordOf(player_id);
  if (!info) return;
  log("BaseLevel playerGone, player: {}", player_id);
  // Takes the body and the throwables off the field, or does nothing if the player was already
  // away. Its mark in away_players_ and on the indicator is undone right after.
  playerAway(player_id);
  away_players_.erase(player_id);
  level_.hud()->setIndicatorAway(info->player_type, false);
  level_.hud()->indicator(info->player_type).root->hide();
  // Comes last because `info` points into this very entry.
  level_.workflow()->player_info_map.erase(player_id);
}

void LevelPlayerRecords::playerBorrowLife(const std::string& player_id) {
  PlayerInfo* info = recordOf(player_id);
  if (!info) return;
  level_.playEffect(BaseLevel::kRebornSound);
  level_.spawner().removePlayer(player_id);
  // Set to 1 rather than added to, and before the spawn, which is handed this record.
  info->lives = 1;
  level_.hud()->setIndicatorLives(info->player_type, 1);
  // The borrow hint spoke to this seat: it has its life now, so the hint goes.
  level_.hints().lifeBorrowed(to_int(info->player_type));
  level_.spawner().spawnPlayerInPlay(*info);
  if (level_.isNetworkGame() && player_id == level_.clientId())
    level_.levelSync()->send(API_PLAYER_BORROW_LIFE, PlayerBorrowLifeData{player_id});
}

// In a network game the pressed key's seat is ignored and only this client's own player is meant.
// In a local game the seat has to match. Either way a player with lives left is passed over.
void LevelPlayerRecords::on_borrow_key_pressed(PlayerType player_type) {
  auto* wf = level_.workflow();
  if (!wf) return;
  for (const auto& [id, info] : wf->player_info_map) {
    if (info.lives > 0) continue;
    bool meant = level_.isNetworkGame() ? id == level_.clientId() : info.player_type == player_type;
    if (!meant) continue;
    level_.playerBorrowLife(id);
    // Leaves at once, since borrowing changes the maps and the loop must not go on over them.
    return;
  }
}

// Counts quick presses. A press that comes too late sets the count to 0 and is not counted itself,
// so a fresh run takes one press more than kMagicButtonTouchNum: were that 5, it would take six.
void LevelPlayerRecords::on_magic_button_pressed() {
  auto* wf = level_.workflow();
  int64_t t = level_.now();
  if (t - level_.latest_magic_timestamp <= kMagicButtonInterval) {
    level_.magic_touch_num += 1;
    log("magic_touch_num add to {}", level_.magic_touch_num);
    if (level_.magic_touch_num >= kMagicButtonTouchNum) {
      level_.magic_touch_num = 0;
      level_.playEffect(BaseLevel::kMagicSound);
      if (wf) {
        for (auto& [id, info] : wf->player_info_map) {
          info.lives = kPlayerMagicLives;
          if (PlayerPivot* p = level_.player_node_map.get(id)) p->setPlayerLives(kPlayerMagicLives);
          level_.hud()->setIndicatorLives(info.player_type, kPlayerMagicLives);
        }
      }
      if (auto* progress = level_.context()->find<GlobalProgress>()) {
        progress->updateProgress(GameScene::LEVEL_BOSS, true);
        progress->saveProgress();
      }
      log("magic takes effect, magic_touch_num reset to 0");
    }
  } else {
    level_.magic_touch_num = 0;
    log("magic_touch_num reset to 0");
  }
  // Updated on every press, so the interval runs from the previous press and not from the first of
  // the run.
  level_.latest_magic_timestamp = t;
}

// Replaces the whole map, so a player erased by playerGone is back if the level's starting copy
// holds it.
void LevelPlayerRecords::revertGameInfo() {
  if (auto* wf = level_.workflow()) wf->player_info_map = level_.init_player_info_map;
}

// play_open_ lets the last stretch be counted once: a second call adds nothing.
void LevelPlayerRecords::closePlayTime() {
  if (play_open_) countPlayTime();
  play_open_ = false;
}

void LevelPlayerRecords::countPlayTime() {
  auto* wf = level_.workflow();
  if (!wf) return;
  // Each stretch counts once: the next one starts where this one ends.
  int64_t t = level_.now();
  // A clock that has gone backwards adds 0 instead of taking time away. With a start at 1000 and
  // now at 4000 it adds 3000, and the next stretch starts at 4000.
  wf->total_duration = bounded_add(wf->total_duration, std::max<int64_t>(0, t - level_.start_time),
                                   kMaxTotalDuration);
  level_.start_time = t;
}

void LevelPlayerRecords::on_archive_update(bool save_img_flag) {
  log("BaseLevel on_archive_update");
  level_.showSaveMark();
  auto* wf = level_.workflow();
  auto* archive = level_.context() ? level_.context()->find<GlobalArchive>() : nullptr;
  if (!wf || !archive) return;
  // Has to run before total_duration is copied below, or the archive would miss the play since the
  // last count.
  countPlayTime();
  ArchiveGameState state;
  state.is_network_game = wf->is_network_game;
  state.game_mode = wf->game_mode;
  state.game_level = wf->game_level;
  state.players = wf->player_info_map;
  state.monsters = wf->monster_info_map;
  state.total_duration = wf->total_duration;
  archive->updateCurrentArchive(state);
  archive->saveArchive(false);
  if (save_img_flag) level_.run(archivePictureTask());
}

Task LevelPlayerRecords::archivePictureTask() {
  // The players appear at readyForPlay and fade in over a second: the picture waits for them.
  co_await level_.wait(kArchivePictureDelay);
  // It is the next frame drawn, read just before the frame after it is drawn.
  SceneTree* tree = level_.tree();
  if (!tree) co_return;
  // Drops a picture still pending from an earlier save, so two saves close together do not both
  // take one.
  archive_picture_draw_.disconnect();
  // The task ends right after connecting, so the count is held by the callback through a shared
  // pointer and not in the task's own frame.
  auto draws = std::make_shared<int>(0);
  archive_picture_draw_ = tree->pre_draw.connect(&level_, [this, draws] {
    // The first signal comes before the awaited frame is drawn, so it is let pass. At the second
    // that frame is complete and can be read.
    if (++*draws < 2) return;
    archive_picture_draw_.disconnect();
    if (auto* archive = level_.context() ? level_.context()->find<GlobalArchive>() : nullptr)
      archive->saveSnapshot();
  });
}

}  // namespace zk
