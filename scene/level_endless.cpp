/*
 * Runs an endless survival fight: four bars sweep the field, the number of monsters to keep alive
 * grows with time, and the round ends only in a loss that is scored into the rank table. startUp
 * builds the bars and timers and waits for the base level's ready signal, whose handler starts
 * them. From then on each physics step moves the bars and, on the deciding device, tops up
 * monsters. When the losing condition holds, complete_endless stops the clock, stores the record
 * and opens the dialog, from which the rank panel can be toggled.
 */
#include "scene/level_endless.h"

#include <cmath>

#include <fmt/format.h>

#include "element/UI/hud.h"
#include "element/UI/rank_row.h"
#include "element/UI/rank_table.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/static_body.h"
#include "engine/render/animation_player.h"
#include "scene/level_sync.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/scroll_container.h"
#include "global/game_workflow.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_util.h"

namespace zk {

namespace {

// Where each bar starts and where it heads; bars 1 and 2 sweep up and down through the middle of
// either half, bar 3 right along the top, bar 4 left below the lower platforms.
struct BarStart {
  // The table order matters: moveSpaceBars and on_animation_finished pick each bar's edge by its
  // index here, so reordering rows means changing both.
  Vec2 position;
  // A unit vector, so that direction times speed gives a velocity of exactly that speed. A
  // non-zero x also marks the bars that get drawn wrap copies.
  Vec2 direction;
  double speed;
};
constexpr std::array<BarStart, 4> kBarStarts{
    BarStart{{640.0, 1000.0}, {0.0, -1.0}, LevelEndless::kSlowBarSpeed},
    BarStart{{1920.0, 620.0}, {0.0, 1.0}, LevelEndless::kSlowBarSpeed},
    BarStart{{900.0, 280.0}, {1.0, 0.0}, LevelEndless::kFastBarSpeed},
    BarStart{{1660.0, 1020.0}, {-1.0, 0.0}, LevelEndless::kFastBarSpeed}};

// Takes the zero-based index, while names count from one: bar 0 gives "space_bar1_appear". The
// same helpers register, play and recognise the animations, so the names cannot drift apart.
std::string appearName(int bar) {
  return fmt::format("space_bar{}_appear", bar + 1);
}
std::string disappearName(int bar) {
  return fmt::format("space_bar{}_disappear", bar + 1);
}

}  // namespace

LevelEndless::LevelEndless()
    : BaseLevel("LevelEndless", GameScene::LEVEL_ENDLESS, "level/level_endless.json") {}

// ---------------------------------------------------------------------------------------------
// Start-up and set-up

void LevelEndless::startUp() {
  if (tree()) tree()->random().seed(tree()->random().next_u64());
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL_ENDLESS;
  // The handler starts the timers and bar animations created below, so those must exist by the
  // time this signal fires.
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  buildSpaceBars();

  duration_timer = add<Timer>("DurationTimer");
  duration_timer->timeout.connect(this, [this] { on_duration_timer_callback(); });
  monster_timer = add<Timer>("MonsterTimer");
  monster_timer->timeout.connect(this, [this] { on_monster_timer_callback(); });

  HUD& h = *hud();
  h.rankScroll()->set_follow_focus(true);
  // The panel opens over the completion dialog, which keeps the focus inside itself: the panel
  // takes the focus while it shows ("ui_cancel" closes it).
  h.rankPanel()->set_modal(true);
  // The resting place is kept because opening the panel animates its position; reading it back
  // during a slide would give a place off to the left.
  rank_panel_place_ = h.rankPanel()->position();
  h.rankButton()->pressed.connect(this, [this] { on_complete_rank_button_pressed(); });
  h.endlessTimerLabel()->set_text(formatDurationText(0));
  // Bars stay transparent until setupCustomLevelScene plays their appear animation, which itself
  // starts from opacity 0, so nothing flashes.
  for (SpaceBar& bar : bars_) bar.body->set_opacity(0.0);
}

void LevelEndless::buildSpaceBars() {
  for (int i = 0; i < 4; ++i) {
    SpaceBar& bar = bars_[static_cast<size_t>(i)];
    const BarStart& start = kBarStarts[static_cast<size_t>(i)];
    bar.body = add<StaticBody>(fmt::format("SpaceBar{}", i + 1));
    // Below the actors and the HUD.
    move_child(bar.body, static_cast<size_t>(hud()->index_in_parent()));
    bar.body->set_position(start.position);
    // Pixels per second: moveSpaceBars multiplies it by the frame's delta.
    bar.velocity = start.direction * start.speed;
    const std::string picture = fmt::format("level/endless/space_bar{}.svg", i + 1);
    bar.sprite = bar.body->add<Sprite>("Sprite", picture);
    bar.sprite->set_size(kBarSize);
    // The field wraps: a solid copy one view width to each side, where the actors' twins move,
    // and for the bars that cross the side edges a drawn copy too.
    bar.body->add_rect_shape(kBarSolidSize);
    for (double side : {-kViewSize.x, kViewSize.x}) {
      bar.body->add_rect_shape(kBarSolidSize, {side, 0.0}, "WrapShape");
      if (start.direction.x != 0.0) {
        auto* twin = bar.body->add<Sprite>("WrapSprite", picture);
        twin->set_size(kBarSize);
        twin->set_position({side, 0.0});
      }
    }
    bar.animation_player = bar.body->add<AnimationPlayer>("AnimationPlayer");
    bar.animation_player->set_root(bar.body);
    StaticBody* body = bar.body;
    auto fade = [body](double a) { body->set_opacity(a); };
    bar.animation_player->add_animation(appearName(i), kBarFadeTime)
        .track(fade)
        .key(0.0, 0.0, Trans::kSine)
        .key(kBarFadeTime, 1.0);
    bar.animation_player->add_animation(disappearName(i), kBarFadeTime)
        .track(fade)
        .key(0.0, 1.0, Trans::kSine)
        .key(kBarFadeTime, 0.0);
    // The index is captured by value, so the one shared handler knows which bar's animation ended.
    bar.animation_player->animation_finished.connect(
        this, [this, i](const std::string& name) { on_animation_finished(i, name); });
  }
}

void LevelEndless::setupCustomLevelScene() {
  log("LevelEndless setupCustomLevelScene");
  readyForPlay();
  hud()->endlessTimer()->show();
  start_time = now();
  // One tick a second, and each tick adds one, so total_duration counts whole seconds.
  duration_timer->start(1.0);
  monster_timer->start(static_cast<double>(kEndlessMonsterInterval));
  for (int i = 0; i < 4; ++i) bars_[static_cast<size_t>(i)].animation_player->play(appearName(i));
  log("LevelEndless ready");
  run(endlessHints());
}

// The waits add up: the hints come 2, 9 and 16 seconds after the set-up.
Task LevelEndless::endlessHints() {
  co_await wait(2.0);
  showControlHint(kClockPicture, "hint_endless_target");
  co_await wait(7.0);
  showControlHint("", "hint_endless_brick");
  co_await wait(7.0);
  showControlHint("", "hint_endless_monster");
}

// ---------------------------------------------------------------------------------------------
// Timers

void LevelEndless::on_duration_timer_callback() {
  total_duration += 1;
  hud()->endlessTimerLabel()->set_text(formatDurationText(total_duration));
}

// Only raises the target. watchAndGenerateMonster compares it with the monsters in the map, so it
// also replaces any that have left the map, not just the one added here.
void LevelEndless::on_monster_timer_callback() {
  log("LevelEndless on_monster_timer_callback");
  normal_monster_num += 1;
}

// ---------------------------------------------------------------------------------------------
// Each physics frame

void LevelEndless::levelPhysicsStep(double delta) {
  if (!isGamePlaying() || !level_ready) return;
  // Spots and types are random, so one device has to choose them; the room host then sends its
  // choices out.
  if (isDecidingDevice()) watchAndGenerateMonster();
  moveSpaceBars(delta);
}

// A bar keeps moving while it fades out. The disappearing flag stops the edge test meanwhile;
// without it the fade would be played again on every frame past the edge.
void LevelEndless::moveSpaceBars(double delta) {
  const double low = vertical_margin, high = kViewSize.y - vertical_margin;
  for (int i = 0; i < 4; ++i) {
    SpaceBar& bar = bars_[static_cast<size_t>(i)];
    Vec2 p = bar.body->position() + bar.velocity * delta;
    bar.body->set_position(p);
    if (bar.disappearing) continue;
    // Each bar is tested only against the edge it heads for, since it starts its next sweep right
    // at the opposite one.
    bool out = (i == 0 && p.y < low) || (i == 1 && p.y > high) || (i == 2 && p.x > kViewSize.x) ||
               (i == 3 && p.x < 0.0);
    if (!out) continue;
    bar.disappearing = true;
    bar.animation_player->play(disappearName(i));
  }
}

// Second half of a bar's cycle: once faded out, it jumps to the edge opposite the one it left and
// fades in again. The jump happens at opacity 0, so it is not seen. The end of an appear animation
// arrives here too and is ignored.
void LevelEndless::on_animation_finished(int i, const std::string& anim_name) {
  log("LevelEndless, anim_name: {}", anim_name);
  if (anim_name != disappearName(i)) return;
  SpaceBar& bar = bars_[static_cast<size_t>(i)];
  Vec2 p = bar.body->position();
  // Only the coordinate along the bar's travel is reset; the other keeps its value from
  // kBarStarts.
  switch (i) {
    case 0:
      p.y = kViewSize.y - vertical_margin;
      break;
    case 1:
      p.y = vertical_margin;
      break;
    case 2:
      p.x = 0.0;
      break;
    default:
      p.x = kViewSize.x;
      break;
  }
  bar.body->set_position(p);
  bar.disappearing = false;
  bar.animation_player->play(appearName(i));
}

// Draws random spots and drops those too near a player until the target is met. Accepted and
// rejected spots both count towards the 64 tries.
void LevelEndless::watchAndGenerateMonster() {
  Random& rng = tree()->random();
  // Bounded: a field crowded with players cannot stall the frame; the rest come next frame.
  for (int tries = 0; static_cast<int>(monster_node_map.size()) < normal_monster_num && tries < 64;
       ++tries) {
    Vec2 spot{static_cast<double>(rng.randi_range(0, 2559)),
              static_cast<double>(rng.randi_range(0, 1439))};
    bool near = false;
    for (const auto& [id, ref] : player_node_map) {
      PlayerPivot* p = ref.get();
      Player* body = p ? p->getPlayer() : nullptr;
      if (!body) continue;
      Vec2 at = body->levelPosition();
      // A square, not a circle, with its border included: for a player at (1000, 700), the spot
      // (1200, 900) is refused and (1201, 700) is accepted.
      if (std::abs(spot.x - at.x) <= 200.0 && std::abs(spot.y - at.y) <= 200.0) near = true;
    }
    if (near) continue;
    // Raised only for accepted spots and never lowered here, so a later monster does not reuse an
    // earlier one's id.
    ++monster_index;
    std::string id = std::string(MonsterIdPrefix) + std::to_string(monster_index);
    auto type = static_cast<MonsterType>(rng.randi_range(0, enum_count<MonsterType>() - 1));
    monsterBorn(id, type, spot);
    // The same id, type and spot go out, so that the other devices can create the matching
    // monster.
    if (isRoomHost()) levelSync()->send(API_MONSTER_BORN, MonsterBornData{id, type, spot});
  }
}

// ---------------------------------------------------------------------------------------------
// Game over and the rank table

void LevelEndless::watchGameOver() {
  auto* wf = workflow();
  if (!wf || wf->game_mode != GameMode::ENDLESS || !conditionLose()) return;
  actHereOrSend(API_COMPLETE, [this] { complete_endless(false); }, GameCompleteData{false});
}

// The flag is ignored, because an endless game has no win: the archive and the dialog are both
// given false.
void LevelEndless::complete_endless(bool) {
  auto* wf = workflow();
  // A repeated completion message finds the game already over.
  if (!wf || !wf->game_playing) {
    log("LevelEndless complete_endless, game already over");
    return;
  }
  log("LevelEndless complete_endless");
  // Cleared before anything is recorded, so a second call returns at the check above and the round
  // enters the rank table once.
  wf->game_playing = false;
  duration_timer->stop();
  playEffect(kLevelLostSound);
  // The game is saved where it is decided (the host of a network game); every device keeps its
  // own rank table.
  if (isDecidingDevice()) on_archive_update(false);

  RankRecord record;
  record.total_duration = total_duration;
  record.total_score = 0;
  // The score is the sum over all players, so a round is ranked as a team result.
  for (const auto& [id, info] : wf->player_info_map) record.total_score += info.score;
  if (auto* util = context()->find<GlobalUtil>()) record.record_time = util->GetNowFormatDateTime();
  last_record_ = record;
  bool top = false;
  if (auto* rank = context()->find<GlobalRank>()) {
    // The record is added before checkTopRecord is asked, so that check sees a table already
    // holding it.
    rank->addRankRecord(record);
    rank->saveRank();
    ordered_json table = ordered_json::array();
    for (const auto& r : rank->rank_total) table.push_back(r.to_json());
    log("current rank total: {}", GlobalUtil::ShortText(GlobalUtil::DumpJson(table)));
    top = rank->checkTopRecord(record);
  } else {
    log("LevelEndless complete_endless, no rank table: the record is not kept");
  }
  Label* time_line = hud()->rankLabel();
  time_line->set_text(formatDurationText(total_duration));
  // The new-record badge follows the end of the centred time text.
  Sprite* badge = hud()->newBadge();
  double text_width = time_line->text_size().x;
  if (text_width > 0.0)
    badge->set_position({(time_line->size().x + text_width) * 0.5 + badge->size().x * 0.5 + 16.0, badge->position().y});
  badge->set_visible(top);
  showCompleteDialog(false);
}

// Toggles the panel. The rows are refilled on every opening, so the round just finished is among
// them.
void LevelEndless::on_complete_rank_button_pressed() {
  playEffect(kClickSound);
  Control* panel = hud()->rankPanel();
  if (panel->visible()) {
    panel->hide();
    return;
  }
  refreshRankItemList();
  panel->show();
  const Vec2 to = rank_panel_place_;
  const Vec2 from{to.x - 40.0, to.y};
  // Set at once, so the panel does not show at its resting place before the tween's first step; it
  // then slides 40 pixels right in 0.3 seconds.
  panel->set_position(from);
  levelTween()->interpolate_value<Vec2>([panel](const Vec2& p) { panel->set_position(p); }, from,
                                        to, 0.3, Trans::kSine, Ease::kInOut);
  hud()->rankPanel()->focusFirstRow();
}

// Without a rank table the panel is filled with an empty one rather than left with old rows.
void LevelEndless::refreshRankItemList() {
  auto* rank = context() ? context()->find<GlobalRank>() : nullptr;
  hud()->rankPanel()->fill(rank ? rank->rank_total : RankTotal{}, language());
}

// ---------------------------------------------------------------------------------------------
// Time text

std::string LevelEndless::language() const {
  // The player's setting wins over the translation's locale. With neither, the result is empty,
  // and formatDurationText then returns empty text.
  Context* ctx = context();
  if (auto* gs = ctx ? ctx->find<GlobalSetting>() : nullptr) return gs->setting.language;
  if (auto* tr = ctx ? ctx->find<Translation>() : nullptr) return tr->locale();
  return {};
}

std::string LevelEndless::formatDurationText(int64_t duration) const {
  return formatDurationText(duration, language());
}

std::string LevelEndless::formatDurationText(int64_t duration, const std::string& language) {
  const bool zh = language == LanguageZH;
  // Only an exact match with one of the two language constants gives text; any other code leaves
  // the label blank.
  if (!zh && language != LanguageEN) return {};
  return (zh ? "时长 " : "Duration ") + RankTable::durationText(duration, language);
}

}  // namespace zk
