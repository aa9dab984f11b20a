/*
 * Lays out the level buttons, keeps their locks in step with the progress reached and writes the
 * chosen level into the workflow. build must run first, since connect, arrive and updateLocks all
 * work on the buttons it collects. Pressing a button and showing the panel both end in select,
 * which either refuses a locked level or moves the marker and stores the choice. The visibility of
 * each button's lock mark is the one record here of whether that level is closed.
 */
#include "scene/lobby_level_panel.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "global/game_workflow.h"
#include "scene/lobby.h"
#include "scene/lobby_button.h"
#include "scene/lobby_lock_mark.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_widgets.h"

namespace zk {

using namespace lobby_widgets;

std::string LobbyLevelPanel::levelCode(GameScene level) {
  switch (level) {
    case GameScene::LEVEL0: return "0";
    case GameScene::LEVEL1_1: return "1-1";
    case GameScene::LEVEL1_2: return "1-2";
    case GameScene::LEVEL1_3: return "1-3";
    case GameScene::LEVEL2_1: return "2-1";
    case GameScene::LEVEL2_2: return "2-2";
    case GameScene::LEVEL2_3: return "2-3";
    case GameScene::LEVEL3_1: return "3-1";
    case GameScene::LEVEL3_2: return "3-2";
    case GameScene::LEVEL3_3: return "3-3";
    case GameScene::LEVEL_BOSS: return "Boss";
    default: return "";
  }
}

std::string LobbyLevelPanel::levelTitleKey(GameScene level) {
  switch (level) {
    case GameScene::LEVEL0: return "level_title_0";
    case GameScene::LEVEL_BOSS: return "level_title_boss";
    case GameScene::LEVEL_ENDLESS: return "level_title_endless";
    default: break;
  }
  if (scene_in_range(level, GameScene::LEVEL1_1, GameScene::LEVEL3_3)) {
    // The nine levels are counted from LEVEL1_1 and split into threes, so their enum values must
    // stay consecutive and in order. LEVEL2_3 gives n = 5, so 5 / 3 + 1 = 2 and 5 % 3 + 1 = 3,
    // which makes "level_title_2_3".
    int n = to_int(level) - to_int(GameScene::LEVEL1_1);
    return fmt::format("level_title_{}_{}", n / 3 + 1, n % 3 + 1);
  }
  return "";
}

void LobbyLevelPanel::build(LobbyPlate* p) {
  struct Slot {
    GameScene level;
    const char* name;
    Rect rect;
    Color fill, shade;
  };
  const Color meadow = Color::rgb8(108, 194, 74), meadow_shade = Color::rgb8(76, 150, 50);
  const Color sea = Color::rgb8(46, 167, 217), sea_shade = Color::rgb8(30, 120, 170);
  const Color maple = Color::rgb8(241, 154, 62), maple_shade = Color::rgb8(200, 110, 30);
  const Color snow = Color::rgb8(120, 170, 220), snow_shade = Color::rgb8(80, 128, 180);
  const double w = 280, h = 150;
  // Columns are 330 apart and rows 260, which leaves gaps of 50 and 110 between the buttons; the
  // marker and the locks need the taller one. at(2, 1) is x = 770, y = 410.
  auto at = [&](int col, int row) { return Rect{110.0 + col * 330.0, 150.0 + row * 260.0, w, h}; };
  const Slot slots[] = {
      {GameScene::LEVEL0, "LevelButton_0", at(0, 0), meadow, meadow_shade},
      {GameScene::LEVEL1_1, "LevelButton_1_1", at(1, 0), sea, sea_shade},
      {GameScene::LEVEL1_2, "LevelButton_1_2", at(2, 0), sea, sea_shade},
      {GameScene::LEVEL1_3, "LevelButton_1_3", at(3, 0), sea, sea_shade},
      {GameScene::LEVEL2_1, "LevelButton_2_1", at(1, 1), maple, maple_shade},
      {GameScene::LEVEL2_2, "LevelButton_2_2", at(2, 1), maple, maple_shade},
      {GameScene::LEVEL2_3, "LevelButton_2_3", at(3, 1), maple, maple_shade},
      {GameScene::LEVEL3_1, "LevelButton_3_1", at(1, 2), snow, snow_shade},
      {GameScene::LEVEL3_2, "LevelButton_3_2", at(2, 2), snow, snow_shade},
      {GameScene::LEVEL3_3, "LevelButton_3_3", at(3, 2), snow, snow_shade},
      {GameScene::LEVEL_BOSS, "LevelButton_boss", {1470, 300, 420, 380}, LobbyButton::kPlum, LobbyButton::kPlumShade},
  };
  title_label_ = add_label(p, "LevelTitleLabel", {0, 850, 2000, 80}, 52, kInk);
  for (const Slot& s : slots) {
    // The prologue and the boss carry translation keys, while the others show their level code.
    std::string text = s.level == GameScene::LEVEL0     ? "lobby_level_prologue"
                       : s.level == GameScene::LEVEL_BOSS ? "lobby_level_boss"
                                                          : levelCode(s.level);
    auto* b = add_button(p, s.name, "", s.rect, s.fill, s.shade);
    b->set_text(text);
    // The prologue's word is the longest on the grid: a little smaller so it keeps off the rim.
    b->set_font_size(s.level == GameScene::LEVEL_BOSS ? 72 : s.level == GameScene::LEVEL0 ? 50 : 60);
    if (s.level == GameScene::LEVEL_BOSS) b->set_picture("ui/clue/clue_boss_0.svg", 200);
    auto* lock = b->add<LobbyLockMark>("LockMark");
    // The lock hangs over the button's top right corner: on a button 280 wide it starts at x = 220
    // and rises 34 above the edge.
    lock->set_position({s.rect.w - 60, -34});
    buttons_.emplace_back(s.level, b);
  }
  mark_ = p->add<Control>("LevelMark");
  mark_->set_size({100, 100});
  // The marker ignores the mouse, so it can't take a press meant for a button it overlaps.
  mark_->set_mouse_filter(Control::MouseFilter::kIgnore);
  mark_avatar_ = mark_->add<Sprite>("Avatar", "ui/hud/avatar_bear.svg");
  mark_avatar_->set_position({50, 50});
  mark_avatar_->set_scale({0.7, 0.7});
  mark_->set_z_index(4);
}

void LobbyLevelPanel::connect(GameWorkflow* wf) {
  wf_ = wf;
  for (auto& [level, button] : buttons_) {
    // The handlers outlive this loop, so they capture plain copies of the level and the button
    // instead of the loop's bindings.
    GameScene l = level;
    BaseButton* b = button;
    auto* lock = button->find("LockMark");
    // The caption names the level in focus while it can be chosen, else the one chosen.
    button->focus_entered.connect(&lobby_, [this, l, lock] {
      // A locked level shows the title of the level already chosen. Without a workflow there is no
      // chosen level to name, so the focused one is shown even if locked.
      title_label_->set_key(levelTitleKey(lock->visible() && wf_ ? wf_->game_level : l));
    });
    button->focus_exited.connect(&lobby_, [this] {
      if (wf_) title_label_->set_key(levelTitleKey(wf_->game_level));
    });
    button->pressed.connect(&lobby_, [this, l, b] { select(l, b); });
  }
}

void LobbyLevelPanel::arrive() {
  for (auto& [level, button] : buttons_)
    if (level == GameScene::LEVEL0) {
      button->grab_focus();
      select(level, button);
    }
}

void LobbyLevelPanel::updateLocks(GameScene max_level) {
  // Levels compare by enum value, so the order of GameScene is the order of progress: with
  // LEVEL2_1 as the furthest level, 2-1 and those before it are open and 2-2 is locked.
  int m = to_int(max_level);
  for (auto& [level, button] : buttons_) {
    bool open = m >= to_int(level);
    // A locked level still takes the focus, and a press says how to open it.
    if (auto* lock = button->find("LockMark")) lock->set_visible(!open);
  }
}

void LobbyLevelPanel::select(GameScene level, BaseButton* button) {
  lobby_.playClick();
  // A locked level leaves the workflow, the caption and the marker as they were; just the click
  // and the reminder happen.
  if (auto* lock = button->find("LockMark"); lock && lock->visible()) {
    lobby_.displayReminder("lobby_level_locked_warning");
    return;
  }
  if (wf_) wf_->game_level = level;
  title_label_->set_key(levelTitleKey(level));
  Rect r = static_cast<Control*>(button)->rect();
  Vec2 m = mark_->size();
  // The marker stands at the left edge of a normal button but over the middle of the wide boss
  // button: 1470 + (420 - 100) / 2 = 1630, with y = 300 - 10 - 100 = 190.
  double x = level == GameScene::LEVEL_BOSS ? r.x + (r.w - m.x) / 2 : r.x;
  mark_->set_position({x, r.y - kMarkMargin - m.y});
  // The marker shows the animal of player 1.
  CharacterType c = CharacterType::BEAR;
  // The bear stays when there is no workflow or nobody has picked as player 1. The picture is
  // looked up on each selection, so a changed animal shows at the next one.
  if (wf_)
    for (auto& [id, pick] : wf_->player_pick_map)
      if (pick.player_type == PlayerType::P1) c = pick.character_type;
  mark_avatar_->set_picture(lobby_widgets::avatar_picture(c));
  log("Lobby select level: {}", enum_name(level));
}

}  // namespace zk
