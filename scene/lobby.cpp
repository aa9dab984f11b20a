#include "scene/lobby.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "element/UI/rank_table.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/render/color_rect.h"
#include "engine/render/qr_code.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/box_container.h"
#include "engine/ui/check_box.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_button.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_bindings.h"
#include "global/global_choices.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/room_cell.h"
#include "global/scene_transition.h"
#include "global/setting.h"
#include "scene/lobby_button.h"
#include "scene/lobby_lock_mark.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_room_flow.h"
#include "scene/lobby_seat_card.h"

namespace zk {

namespace {

constexpr Vec2 kPanelSize{2000.0, 960.0};
constexpr double kSlideSeconds = 0.4;
constexpr double kSideBarSlideSeconds = 0.3;
constexpr double kReminderSeconds = 3.0;
constexpr double kPanelReminderSeconds = 2.5;
constexpr double kJoinCheckSeconds = 0.2;
constexpr int kTipCount = 8;
const Color kInk = LobbyPlate::kInk;
const Color kWhite = Color::rgb8(255, 255, 255);

// The archive's saved picture, or the level's scenery while there is none to show.
class ArchiveSnapshot : public Sprite {
 public:
  using Sprite::Sprite;
  void set_file(std::string absolute_png_path) { file_ = std::move(absolute_png_path); }
  void draw(Canvas& canvas) override {
    if (!file_.empty() && canvas.image_file(file_, {offset().x, offset().y, size().x, size().y}, Color{}))
      return;
    Sprite::draw(canvas);
  }

 private:
  std::string file_;
};

constexpr double kBalloonScale = 0.4;
constexpr double kBalloonX = 2430.0;

const char* kClickSound = "sfx/button_click.wav";
const char* kChangeSound = "sfx/button_change.wav";
const char* kSlideSound = "sfx/panel_slide.wav";

Label* add_label(Node* parent, const char* name, Rect box, int size, Color color, int outline = 0,
                 Label::Align align = Label::Align::kCenter) {
  auto* l = parent->add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  if (outline > 0) l->set_outline(kInk, outline);
  l->set_align(align);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

LobbyButton* add_button(Node* parent, const char* name, const char* key, Rect r, Color fill, Color shade) {
  auto* b = parent->add<LobbyButton>(name, key, fill, shade);
  b->set_rect(r);
  b->set_focusable(true);
  return b;
}

// A button whose text is carried by its child "Label".
Label* add_button_label(LobbyButton* b, int size, Label::Align align = Label::Align::kCenter) {
  double inset = align == Label::Align::kCenter ? 16.0 : 36.0;
  auto* l = add_label(b, "Label", {inset, 0, b->size().x - 2 * inset, b->size().y}, size, kWhite, 5, align);
  return l;
}

std::string region_backdrop(GameScene level) {
  if (level == GameScene::LEVEL_BOSS) return "background/boss_lair/backdrop.svg";
  if (level == GameScene::LEVEL_ENDLESS) return "background/endless/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL1_1, GameScene::LEVEL1_3)) return "background/sea_island/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL2_1, GameScene::LEVEL2_3)) return "background/maple_farm/backdrop.svg";
  if (scene_in_range(level, GameScene::LEVEL3_1, GameScene::LEVEL3_3)) return "background/snowy_valley/backdrop.svg";
  return "background/meadow/backdrop.svg";
}

std::string avatar_picture(CharacterType c) {
  return c == CharacterType::FOX ? "ui/hud/avatar_fox.svg" : c == CharacterType::PIG ? "ui/hud/avatar_pig.svg" : "ui/hud/avatar_bear.svg";
}

// The date and the time of day of a compact date-time, as numbers (0 for what is not a number).
std::pair<int64_t, int64_t> date_time_parts(const std::string& compact) {
  auto cut = compact.find('_');
  std::string date = compact.substr(0, cut);
  std::string time = cut == std::string::npos ? std::string() : compact.substr(cut + 1);
  auto number = [](const std::string& s) -> int64_t {
    if (s.empty() || s.size() > 18 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return 0;
    return std::strtoll(s.c_str(), nullptr, 10);
  };
  return {number(date), number(time)};
}

}  // namespace

Lobby::Lobby() : Node2D("Lobby") {
  for (int i = 1; i <= kTipCount; ++i) tips_list.push_back(fmt::format("lobby_tip{}", i));
}

// ------------------------------------------------------------------------------------------------
// Pure helpers

std::string Lobby::levelCode(GameScene level) {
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

std::string Lobby::levelTitleKey(GameScene level) {
  switch (level) {
    case GameScene::LEVEL0: return "level_title_0";
    case GameScene::LEVEL_BOSS: return "level_title_boss";
    case GameScene::LEVEL_ENDLESS: return "level_title_endless";
    default: break;
  }
  if (scene_in_range(level, GameScene::LEVEL1_1, GameScene::LEVEL3_3)) {
    int n = to_int(level) - to_int(GameScene::LEVEL1_1);
    return fmt::format("level_title_{}_{}", n / 3 + 1, n % 3 + 1);
  }
  return "";
}

std::string Lobby::archiveItemText(const Archive& archive, const std::string& language) {
  bool zh = language == LanguageZH, en = language == LanguageEN;
  std::string kind = zh ? (archive.is_network_game ? "联机" : "本地")
                     : en ? (archive.is_network_game ? "Network" : "Local")
                          : "";
  bool story = archive.game_mode == GameMode::STORY;
  std::string mode = zh ? (story ? "故事" : "无尽") : en ? (story ? "Story" : "Endless") : "";
  std::string word = story ? (zh ? "关卡" : en ? "Level" : "") : "";
  return fmt::format("{} {} {} {} {}", GlobalUtil::GetDisplayDateTime(archive.update_time, language), kind, mode, word,
                     levelCode(archive.game_level));
}

void Lobby::sortArchivesNewestFirst(std::vector<Archive>& archives) {
  auto newer = [](const Archive& a, const Archive& b) { return date_time_parts(a.update_time) > date_time_parts(b.update_time); };
  for (size_t i = 0; i + 1 < archives.size(); ++i)
    for (size_t j = i + 1; j < archives.size(); ++j)
      if (newer(archives[j], archives[i])) std::swap(archives[i], archives[j]);
}

// ------------------------------------------------------------------------------------------------
// Entry

bool Lobby::isLocal() const { return !wf_ || !wf_->is_network_game; }

std::string Lobby::language() const {
  Context* ctx = context();
  if (auto* gs = ctx ? ctx->find<GlobalSetting>() : nullptr) return gs->setting.language;
  if (auto* t = ctx ? ctx->find<Translation>() : nullptr) return t->locale();
  return std::string(LanguageEN);
}

Lobby::~Lobby() = default;

void Lobby::_ready() {
  Context* ctx = context();
  wf_ = ctx ? ctx->find<GameWorkflow>() : nullptr;
  room_flow_ = std::make_unique<LobbyRoomFlow>(*this, wf_, ctx ? ctx->find<RoomCell>() : nullptr);

  // 1. A fresh random stream for this visit; the scene; the panels.
  SceneTree* t = tree();
  t->random().seed(t->random().next_u64() ^ static_cast<uint64_t>(t->clock().unix_seconds()));
  if (wf_) wf_->cur_game_scene = GameScene::LOBBY;

  effect_player_ = add<SoundPlayer>("EffectPlayer");
  tween_ = add<Tween>("Tween");
  reminder_tween_ = add<Tween>("ReminderTween");
  tip_tween_ = add<Tween>("TipTween");
  buildBackdrop();
  buildFrame();
  buildRoomEntryPanel();
  buildGameEntryPanel();
  buildArchivePanel();
  buildLevelPanel();
  buildRoomScanPanel();
  buildRoomDirectPanel();
  buildRoomPanel();
  buildConfirmDialog();
  buildRankDialog();

  // 2-3. The page title and the first panel.
  page_title_label_->set_font_size(language() == LanguageZH ? 90 : 70);
  bool local = isLocal();
  page_title_label_->set_key(local ? "local_game" : "network_game");
  init_panel_stage = local ? LobbyPanelStage::GAME_ENTRY : LobbyPanelStage::ROOM_ENTRY;
  cur_panel_stage = init_panel_stage;

  // 4. The first panel rests in the middle; the others wait hidden.
  for (auto& [stage, panel] : panel_stage_map) {
    panel->set_visible(stage == init_panel_stage);
    panel->set_position(anchorPosition(stage == init_panel_stage ? anchor_cur_ : anchor_next_, panel));
  }
  navigate_panel_stage_stack = {init_panel_stage};
  left_button_->hide();
  right_button_->hide();

  // 5. Game plus.
  auto* progress = ctx ? ctx->find<GlobalProgress>() : nullptr;
  if (progress && progress->progress.game_plus) new_game_label_->set_key("lobby_new_game_plus");

  // 6. Buttons; what starts hidden.
  connectButtons();
  reminder_label_->hide();
  scan_reminder_label_->hide();
  input_reminder_label_->hide();
  for (auto& s : seats_) s.remove_button->hide();
  side_bar_->hide();
  confirm_dialog_->hide();

  // 7. Mobile devices join only by a typed address.
  auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr;
  if (util && util->isMobile()) {
    join_option_button_->set_pressed_no_signal(true);
    join_option_button_->set_disabled(true);
  }

  // 8. The lists follow the focus.
  archive_scroll_->set_follow_focus(true);
  if (auto* rs = find_as<ScrollContainer>("UI/RoomScanPanel/RoomScrollContainer")) rs->set_follow_focus(true);

  // 9-10.
  (local ? story_button_ : create_room_button_)->grab_focus();
  updateLockContent();

  // 11. The tips' timer and the notifications.
  tips_timer_ = add<Timer>("TipsTimer");
  tips_timer_->set_wait_time(kRoomTipsTimInterval);
  tips_timer_->set_one_shot(false);
  tips_timer_->timeout.connect(this, [this] { onTipsTimeout(); });
  if (auto* st = ctx ? ctx->find<SceneTransition>() : nullptr) {
    st->setting_hide.connect(this, [this] { on_setting_hide(); });
    st->transition_ended.connect(this, [this] {
      if (enter_pending_) enterGame();
    });
  }
  room_flow_->subscribe();

  // 12. Gamepads, music.
  std::vector<int> pads;
  if (auto* input = ctx ? ctx->find<InputMap>() : nullptr) pads = input->get_connected_joypads();
  log("Lobby connected joypads: {}", fmt::join(pads, ", "));
  if (wf_) {
    wf_->detectGamepads();
    auto* gs = ctx->find<GlobalSetting>();
    if (!gs || gs->setting.music) wf_->playMusic();
    // Why the last network game ended here (the host left): said once, at the room entry.
    if (!wf_->lobby_notice.empty()) {
      displayReminder(wf_->lobby_notice);
      wf_->lobby_notice.clear();
    }
  }
  log("Lobby ready");
}

// ------------------------------------------------------------------------------------------------
// Building the screen

void Lobby::buildBackdrop() {
  auto* sky = add<ColorRect>("Sky");
  sky->set_color(Color::rgb8(159, 216, 255));
  add<Sprite>("Background", "background/meadow/backdrop.svg")->set_centered(false);
  // A hot-air balloon drifts slowly in the open sky right of the panels, below the settings
  // button, where it passes behind nothing.
  auto* balloon = add<Sprite>("HotAirBalloon", "background/meadow/hot_air_balloon.svg");
  balloon->set_scale({kBalloonScale, kBalloonScale});
  balloon->set_position({kBalloonX, 520});
  balloon->set_opacity(0.9);
  auto* drift = add<Tween>("DriftTween");
  run([](Lobby* self, Sprite* b, Tween* tw) -> Task {
    for (;;) {
      tw->interpolate([b](double y) { b->set_position({b->position().x, y}); }, 520, 470, 3.2, Trans::kSine, Ease::kInOut);
      co_await tw->all_finished();
      tw->interpolate([b](double y) { b->set_position({b->position().x, y}); }, 470, 520, 3.2, Trans::kSine, Ease::kInOut);
      co_await tw->all_finished();
      (void)self;
    }
  }(this, balloon, drift));
  auto* veil = add<ColorRect>("Veil");
  veil->set_color(Color::rgb8(255, 250, 240, 46));
}

void Lobby::buildFrame() {
  ui_ = add<Control>("UI");
  ui_->set_full_rect();
  ui_->set_mouse_filter(Control::MouseFilter::kPass);

  auto anchor = [this](const char* name, Vec2 p) {
    auto* a = ui_->add<Node2D>(name);
    a->set_position(p);
    return a;
  };
  anchor_pre_ = anchor("Position2D_PRE", {-1280, 735});
  anchor_cur_ = anchor("Position2D_CUR", {1280, 735});
  anchor_next_ = anchor("Position2D_NEXT", {3840, 735});
  anchor_sidebar_ = anchor("Position2D_SIDEBAR", {2560, 735});

  auto* title_frame = ui_->add<LobbyPlate>("PageTitleFrame");
  title_frame->set_rect({830, 40, 900, 170});
  title_frame->set_radius(60);
  page_title_label_ = add_label(title_frame, "PageTitleLabel", {0, 0, 900, 170}, 90, LobbyButton::kPinkShade, 0);
  page_title_label_->set_outline(kWhite, 6);

  back_button_ = add_button(ui_, "BackButton", "lobby_back", {70, 70, 330, 120}, LobbyButton::kPink, LobbyButton::kPinkShade);
  setting_button_ = add_button(ui_, "SettingButton", "lobby_setting", {2160, 70, 330, 120}, LobbyButton::kPlum,
                               LobbyButton::kPlumShade);
  rank_button_ = add_button(ui_, "RankButton", "complete_rank", {1780, 70, 330, 120}, LobbyButton::kYellow,
                            LobbyButton::kYellowShade);
  rank_button_->hide();
  left_button_ = add_button(ui_, "LeftButton", "", {110, 1262, 460, 130}, LobbyButton::kBlue, LobbyButton::kBlueShade);
  left_label_ = add_button_label(left_button_, 54);
  left_label_->set_key("previous_step");
  right_button_ = add_button(ui_, "RightButton", "", {1990, 1262, 460, 130}, LobbyButton::kGreen, LobbyButton::kGreenShade);
  right_label_ = add_button_label(right_button_, 54);
  right_label_->set_key("next_step");

  reminder_label_ = add_label(ui_, "ReminderLabel", {620, 1262, 1320, 130}, 58, kWhite, 7);
  reminder_label_->set_z_index(30);
}

LobbyPlate* Lobby::addPanel(LobbyPanelStage stage, const char* name) {
  auto* p = ui_->add<LobbyPlate>(name);
  p->set_size(kPanelSize);
  p->set_radius(56);
  panel_stage_map[stage] = p;
  return p;
}

Vec2 Lobby::anchorPosition(const Node2D* anchor, const Control* panel) const {
  return anchor->position() + panel->size() * -0.5;
}

void Lobby::buildGameEntryPanel() {
  auto* p = addPanel(LobbyPanelStage::GAME_ENTRY, "GameEntryPanel");
  p->set_header(Color::rgb8(255, 232, 240), 150);
  new_game_label_ = add_label(p, "NewGameLabel", {0, 20, 2000, 120}, 64, LobbyButton::kPinkShade);
  new_game_label_->set_key("lobby_new_game");
  story_button_ = add_button(p, "StoryButton", "lobby_story", {150, 210, 820, 330}, LobbyButton::kPink, LobbyButton::kPinkShade);
  story_button_->set_picture("ui/hud/avatar_bear.svg", 170);
  story_button_->set_font_size(64);
  endless_button_ = add_button(p, "EndlessButton", "lobby_endless", {1030, 210, 820, 330}, LobbyButton::kPlum,
                               LobbyButton::kPlumShade);
  endless_button_->set_picture("ui/hud/unlock_endless.svg", 170);
  endless_button_->set_font_size(64);
  endless_lock_ = endless_button_->add<LobbyLockMark>("LockMark");
  endless_lock_->set_position({720, -30});
  select_archive_button_ = add_button(p, "SelectArchiveButton", "lobby_continue", {150, 600, 820, 260},
                                      LobbyButton::kGreen, LobbyButton::kGreenShade);
  select_archive_button_->set_picture("ui/hud/save_mark.svg", 110);
  select_archive_button_->set_font_size(58);
  select_level_button_ = add_button(p, "SelectLevelButton", "lobby_choose_level", {1030, 600, 820, 260},
                                    LobbyButton::kBlue, LobbyButton::kBlueShade);
  select_level_button_->set_picture("ui/hud/clock.svg", 110);
  select_level_button_->set_font_size(58);
}

void Lobby::buildRoomEntryPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM_ENTRY, "RoomEntryPanel");
  add_label(p, "Caption", {0, 40, 2000, 110}, 62, LobbyButton::kBlueShade)->set_key("lobby_room_entry");
  create_room_button_ = add_button(p, "CreateRoomButton", "lobby_create_room", {150, 210, 820, 420},
                                   LobbyButton::kPink, LobbyButton::kPinkShade);
  create_room_button_->set_picture("ui/hud/avatar_fox.svg", 190);
  create_room_button_->set_font_size(64);
  join_room_button_ = add_button(p, "JoinRoomButton", "lobby_join_room", {1030, 210, 820, 420}, LobbyButton::kBlue,
                                 LobbyButton::kBlueShade);
  join_room_button_->set_picture("ui/hud/avatar_pig.svg", 190);
  join_room_button_->set_font_size(64);
  auto* ribbon = p->add<LobbyPlate>("Ribbon", Color::rgb8(92, 70, 96));
  ribbon->set_rect({1030, 690, 820, 140});
  ribbon->set_radius(40);
  ribbon->set_shadow(false);
  join_option_button_ = ribbon->add<CheckBox>("JoinOptionButton", "lobby_join_by_address");
  join_option_button_->set_look(CheckBox::Look::kSwitch);
  join_option_button_->set_rect({10, 10, 800, 120});
  join_option_button_->set_focusable(true);
  join_option_button_->set_font_size(48);
}

void Lobby::buildArchivePanel() {
  auto* p = addPanel(LobbyPanelStage::ARCHIVE_SELECT, "ArchiveSelectPanel");
  auto* list_frame = p->add<LobbyPlate>("ListFrame", Color::rgb8(255, 241, 214));
  list_frame->set_rect({50, 50, 1060, 860});
  list_frame->set_shadow(false);
  list_frame->set_radius(40);
  archive_scroll_ = p->add<ScrollContainer>("ArchiveScrollContainer");
  archive_scroll_->set_rect({80, 80, 1000, 800});
  archive_list_ = archive_scroll_->add<VBoxContainer>("ArchiveVBoxContainer");
  archive_list_->set_separation(30);
  archive_list_->set_size({1000, 0});
  add_label(p, "EmptyLabel", {80, 80, 1000, 800}, 52, Color::rgb8(160, 140, 150))->set_key("lobby_no_archive");

  archive_view_ = p->add<LobbyPlate>("ArchiveView", Color::rgb8(58, 40, 51));
  archive_view_->set_rect({1160, 50, 800, 460});
  archive_view_->set_radius(28);
  archive_view_->set_shadow(false);
  archive_picture_ = archive_view_->add<ArchiveSnapshot>("Snapshot");
  archive_picture_->set_centered(false);
  archive_picture_->set_position({10, 10});
  archive_picture_->set_size({780, 440});
  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto* a = archive_view_->add<Sprite>(fmt::format("Avatar{}", i + 1));
    a->set_position({90.0 + i * 130.0, 370});
    a->set_scale({0.75, 0.75});
    a->hide();
    archive_avatars_.push_back(a);
  }
  auto info_row = [&](const char* caption_name, const char* caption_key, const char* value_name, double y) {
    if (caption_key) {
      add_label(p, caption_name, {1160, y, 380, 80}, 46, kInk, 0, Label::Align::kLeft)->set_key(caption_key);
      return add_label(p, value_name, {1540, y, 420, 80}, 50, LobbyButton::kPinkShade, 0, Label::Align::kRight);
    }
    return add_label(p, value_name, {1160, y, 800, 80}, 50, LobbyButton::kBlueShade, 0, Label::Align::kLeft);
  };
  archive_info_label_ = info_row(nullptr, nullptr, "ArchiveGameInfoLabel", 530);
  archive_player_label_ = info_row("PlayerCaption", "lobby_archive_players", "ArchiveGamePlayerLabel", 610);
  archive_score_label_ = info_row("ScoreCaption", "lobby_archive_score", "ArchiveGameScoreLabel", 690);
  delete_button_ = add_button(p, "DeleteButton", "lobby_delete_archive", {1160, 790, 800, 120}, LobbyButton::kPink,
                              LobbyButton::kPinkShade);
}

void Lobby::buildLevelPanel() {
  auto* p = addPanel(LobbyPanelStage::LEVEL_SELECT, "LevelSelectPanel");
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
  level_title_label_ = add_label(p, "LevelTitleLabel", {0, 850, 2000, 80}, 52, kInk);
  for (const Slot& s : slots) {
    std::string text = s.level == GameScene::LEVEL0     ? "lobby_level_prologue"
                       : s.level == GameScene::LEVEL_BOSS ? "lobby_level_boss"
                                                          : levelCode(s.level);
    auto* b = add_button(p, s.name, "", s.rect, s.fill, s.shade);
    b->set_text(text);
    // The prologue's word is the longest on the grid: a little smaller so it keeps off the rim.
    b->set_font_size(s.level == GameScene::LEVEL_BOSS ? 72 : s.level == GameScene::LEVEL0 ? 50 : 60);
    if (s.level == GameScene::LEVEL_BOSS) b->set_picture("ui/clue/clue_boss_0.svg", 200);
    auto* lock = b->add<LobbyLockMark>("LockMark");
    lock->set_position({s.rect.w - 60, -34});
    GameScene level = s.level;
    // The caption names the level in focus while it can be chosen, else the one chosen.
    b->focus_entered.connect(this, [this, level, lock] {
      level_title_label_->set_key(levelTitleKey(lock->visible() && wf_ ? wf_->game_level : level));
    });
    b->focus_exited.connect(this, [this] {
      if (wf_) level_title_label_->set_key(levelTitleKey(wf_->game_level));
    });
    level_buttons_.emplace_back(s.level, b);
  }
  level_mark_ = p->add<Control>("LevelMark");
  level_mark_->set_size({100, 100});
  level_mark_->set_mouse_filter(Control::MouseFilter::kIgnore);
  level_mark_avatar_ = level_mark_->add<Sprite>("Avatar", "ui/hud/avatar_bear.svg");
  level_mark_avatar_->set_position({50, 50});
  level_mark_avatar_->set_scale({0.7, 0.7});
  level_mark_->set_z_index(4);
}

void Lobby::buildRoomScanPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM_SCAN, "RoomScanPanel");
  auto* frame = p->add<LobbyPlate>("ListFrame", Color::rgb8(255, 241, 214));
  frame->set_rect({50, 50, 1320, 780});
  frame->set_shadow(false);
  auto* scroll = p->add<ScrollContainer>("RoomScrollContainer");
  scroll->set_rect({80, 80, 1260, 720});
  room_list_ = scroll->add<VBoxContainer>("RoomVBoxContainer");
  room_list_->set_separation(26);
  room_list_->set_size({1260, 0});
  scan_join_button_ = add_button(p, "JoinButton", "lobby_join", {1440, 140, 500, 170}, LobbyButton::kGreen,
                                 LobbyButton::kGreenShade);
  refresh_button_ = add_button(p, "RefreshButton", "lobby_refresh", {1440, 380, 500, 170}, LobbyButton::kBlue,
                               LobbyButton::kBlueShade);
  scan_reminder_label_ = add_label(p, "ScanReminderLabel", {0, 850, 2000, 90}, 50, LobbyButton::kPinkShade);
}

void Lobby::buildRoomDirectPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM_DIRECT, "RoomDirectPanel");
  add_label(p, "Caption", {0, 120, 2000, 100}, 58, kInk)->set_key("lobby_input_address");
  address_line_edit_ = p->add<LineEdit>("AddressLineEdit");
  address_line_edit_->set_rect({450, 260, 1100, 140});
  address_line_edit_->set_ip_address_mode();
  address_line_edit_->set_placeholder("lobby_address_placeholder");
  address_line_edit_->set_focusable(true);
  direct_join_button_ = add_button(p, "JoinButton", "lobby_join", {700, 470, 600, 170}, LobbyButton::kGreen,
                                   LobbyButton::kGreenShade);
  input_reminder_label_ = add_label(p, "InputReminderLabel", {0, 720, 2000, 90}, 50, LobbyButton::kPinkShade);
}

void Lobby::buildRoomPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM, "RoomPanel");
  auto banner = [&](const char* name, Rect r, Label** value) {
    auto* b = p->add<LobbyPlate>(name, Color::rgb8(255, 241, 214));
    b->set_rect(r);
    b->set_radius(30);
    b->set_shadow(false);
    *value = add_label(b, "ValueLabel", {0, 0, r.w, r.h}, 44, kInk);
    return b;
  };
  room_title_banner_ = banner("RoomTitleBanner", {60, 24, 900, 80}, &room_title_value_);
  room_title_value_->set_key("lobby_room_default_name");
  room_ip_banner_ = banner("RoomIpBanner", {1040, 24, 900, 80}, &room_ip_value_);

  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto player_type = static_cast<PlayerType>(i);
    Seat& s = seats_[static_cast<size_t>(i)];
    Rect slot{60.0 + i * 480.0, 130.0, LobbySeatCard::kSize.x, LobbySeatCard::kSize.y};
    s.card = p->add<LobbySeatCard>(player_type);
    s.card->set_position(slot.position());
    Color pale{LobbySeatCard::seatColor(player_type).r * 0.55 + 0.45, LobbySeatCard::seatColor(player_type).g * 0.55 + 0.45,
               LobbySeatCard::seatColor(player_type).b * 0.55 + 0.45, 1.0};
    s.add_button = p->add<LobbyButton>(fmt::format("AddPlayerButton{}", i + 1), "", pale, LobbySeatCard::seatColor(player_type));
    s.add_button->set_rect({slot.x + 30, slot.y + 120, slot.w - 60, slot.h - 240});
    s.add_button->set_focusable(true);
    // A free seat shows no animal (the pig may still be locked): balloons waiting for a player.
    s.add_button->set_picture("ui/hud/avatar_empty.svg", 150);
    auto* join = add_label(s.add_button, "Label", {10, 316, slot.w - 80, 80}, 50, kWhite, 5);
    join->set_key("lobby_add_player");
    auto* hint = add_label(s.add_button, "HintLabel", {24, 392, slot.w - 108, 60}, 32, kInk);
    hint->set_key(fmt::format("lobby_join_hint_p{}", i + 1));
    s.remove_button = add_button(p, fmt::format("RemovePlayerButton{}", i + 1).c_str(), "lobby_remove_player",
                                 {slot.x + slot.w - 176, slot.y + 22, 150, 66}, LobbyButton::kPink, LobbyButton::kPinkShade);
    s.remove_button->set_font_size(36);
  }
  tip_label_ = add_label(p, "TipLabel", {0, 870, 2000, 80}, 44, kInk);
  tip_label_->set_key(lobbyTipKey("lobby_tip1"));
  buildWebJoin(p);
  buildSideBar();
}

void Lobby::buildWebJoin(LobbyPlate* room_panel) {
  // Below the room panel, between the back and start buttons (the panel's own coordinates).
  web_join_plate_ = room_panel->add<LobbyPlate>("WebJoinPlate", Color::rgb8(255, 241, 214));
  web_join_plate_->set_rect({500, 978, 1000, 196});
  web_join_plate_->set_radius(30);
  web_join_qr_ = web_join_plate_->add<QrCode>("WebJoinQr");
  web_join_qr_->set_position({14, 14});
  web_join_qr_->set_side(168);
  web_join_caption_ = add_label(web_join_plate_, "Caption", {196, 18, 790, 70}, 44, kInk);
  web_join_caption_->set_key("lobby_web_join");
  web_join_address_ = add_label(web_join_plate_, "Address", {196, 98, 790, 80}, 44, LobbyButton::kBlueShade);
  web_join_plate_->hide();
}

void Lobby::updateWebJoin() {
  if (!web_join_plate_) return;
  bool host = wf_ && wf_->is_room_host && wf_->room_info.port > 0;
  web_join_plate_->set_visible(host);
  if (!host) return;
  bool served = wf_->hub().web_files && wf_->hub().web_files->available();
  // Without a network address the room is only reachable from this machine.
  std::string ip = wf_->room_info.ip.empty() ? std::string("127.0.0.1") : wf_->room_info.ip;
  std::string address = fmt::format("http://{}:{}/", ip, wf_->room_info.port);
  web_join_qr_->set_text(served ? address : std::string());
  web_join_caption_->set_key(served ? "lobby_web_join" : "lobby_web_none");
  // Alone, the line takes the whole card.
  web_join_caption_->set_position(served ? Vec2{196, 18} : Vec2{0, 0});
  web_join_caption_->set_size(served ? Vec2{790, 70} : web_join_plate_->size());
  web_join_address_->set_text(served ? address : std::string());
  web_join_address_->set_visible(served);
  log("Lobby web join card: {}", served ? address : "no web build beside this host");
}

void Lobby::buildSideBar() {
  auto* room = panel_stage_map[LobbyPanelStage::ROOM];
  side_bar_ = room->add<LobbyPlate>("CharacterSideBar");
  side_bar_->set_size({480, 1080});
  side_bar_->set_header(Color::rgb8(255, 232, 240), 120);
  side_bar_->set_modal(true);
  side_bar_->set_z_index(10);
  add_label(side_bar_, "Caption", {0, 10, 480, 110}, 52, LobbyButton::kPinkShade)->set_key("lobby_choose_character");
  const char* names[] = {"BearChooseButton", "FoxChooseButton", "PigChooseButton"};
  Color fills[] = {Color::rgb8(181, 118, 63), Color::rgb8(240, 138, 52), Color::rgb8(247, 169, 189)};
  Color shades[] = {Color::rgb8(142, 90, 46), Color::rgb8(201, 102, 31), Color::rgb8(224, 127, 154)};
  for (int i = 0; i < kMaxCharacterTypeNum; ++i) {
    auto c = static_cast<CharacterType>(i);
    auto* b = add_button(side_bar_, names[i], "", {60, 150.0 + i * 250.0, 360, 210}, fills[i], shades[i]);
    b->set_picture(avatar_picture(c), 112);
    b->set_picture_offset(-22);
    add_label(b, "Label", {0, 148, 360, 56}, 44, kWhite, 5)->set_key(LobbySeatCard::characterKey(c));
    choose_buttons_[static_cast<size_t>(i)] = b;
  }
  pig_lock_ = choose_buttons_[2]->add<LobbyLockMark>("LockMark");
  pig_lock_->set_position({290, -30});
  hide_button_ = add_button(side_bar_, "HideButton", "lobby_hide", {60, 920, 360, 110}, LobbyButton::kBlue,
                            LobbyButton::kBlueShade);
}

void Lobby::buildConfirmDialog() {
  confirm_dialog_ = ui_->add<Control>("ConfirmDialog");
  confirm_dialog_->set_full_rect();
  confirm_dialog_->set_modal(true);
  confirm_dialog_->set_z_index(20);
  auto* dim = confirm_dialog_->add<ColorRect>("Dim");
  dim->set_color(Color::rgb8(30, 20, 40, 120));
  dialog_panel_ = confirm_dialog_->add<LobbyPlate>("DialogPanel");
  dialog_panel_->set_rect({780, 460, 1000, 520});
  add_label(dialog_panel_, "Question", {40, 60, 920, 200}, 60, kInk)->set_key("lobby_leave_confirm");
  yes_button_ = add_button(dialog_panel_, "YesButton", "lobby_yes", {90, 320, 360, 130}, LobbyButton::kPink,
                           LobbyButton::kPinkShade);
  no_button_ = add_button(dialog_panel_, "NoButton", "lobby_no", {550, 320, 360, 130}, LobbyButton::kGreen,
                          LobbyButton::kGreenShade);
}

void Lobby::buildRankDialog() {
  rank_dialog_ = ui_->add<Control>("RankDialog");
  rank_dialog_->set_full_rect();
  rank_dialog_->set_modal(true);
  rank_dialog_->set_z_index(20);
  rank_dialog_->add<ColorRect>("Dim")->set_color(Color::rgb8(30, 20, 40, 120));
  rank_table_ = rank_dialog_->add<RankTable>("RankTable");
  rank_table_->set_position({1280 - RankTable::kSize.x / 2, 720 - RankTable::kSize.y / 2});
  rank_dialog_->hide();
}

void Lobby::updatePageTitle() {
  bool endless_room = cur_panel_stage == LobbyPanelStage::ROOM && wf_ && wf_->game_mode == GameMode::ENDLESS;
  page_title_label_->set_key(endless_room ? "lobby_endless" : isLocal() ? "local_game" : "network_game");
  rank_button_->set_visible(endless_room);
}

void Lobby::openRankDialog() {
  playClick();
  log("Lobby openRankDialog");
  auto* rank = context()->find<GlobalRank>();
  rank_table_->fill(rank ? rank->rank_total : RankTotal{}, language());
  rank_dialog_->show();
  rank_table_->focusFirstRow();
}

void Lobby::closeRankDialog() {
  playClick();
  rank_dialog_->hide();
  rank_button_->grab_focus();
}

void Lobby::connectButtons() {
  back_button_->pressed.connect(this, [this] { on_back_button_pressed(); });
  rank_button_->pressed.connect(this, [this] { openRankDialog(); });
  setting_button_->pressed.connect(this, [this] { on_setting_button_pressed(); });
  left_button_->pressed.connect(this, [this] { on_left_button_pressed(); });
  right_button_->pressed.connect(this, [this] { on_right_button_pressed(); });
  yes_button_->pressed.connect(this, [this] { run(closeConfirmDialog(true)); });
  no_button_->pressed.connect(this, [this] { run(closeConfirmDialog(false)); });

  story_button_->pressed.connect(this, [this] {
    playClick();
    startGame(GameMode::STORY, GameScene::LEVEL0);
  });
  endless_button_->pressed.connect(this, [this] {
    playClick();
    if (endless_lock_->visible()) {
      displayReminder("lobby_unlock_level_warning");
      return;
    }
    startGame(GameMode::ENDLESS, GameScene::LEVEL_ENDLESS);
  });
  select_archive_button_->pressed.connect(this, [this] {
    playClick();
    if (sliding_ || !wf_) return;
    wf_->is_new_game = false;
    transferPanelNext(LobbyPanelStage::ARCHIVE_SELECT);
  });
  select_level_button_->pressed.connect(this, [this] {
    playClick();
    if (sliding_ || !wf_) return;
    wf_->is_new_game = true;
    wf_->game_mode = GameMode::STORY;
    wf_->game_level = GameScene::LEVEL0;
    transferPanelNext(LobbyPanelStage::LEVEL_SELECT);
  });
  create_room_button_->pressed.connect(this, [this] {
    playClick();
    transferPanelNext(LobbyPanelStage::GAME_ENTRY);
  });
  join_room_button_->pressed.connect(this, [this] {
    playClick();
    transferPanelNext(join_option_button_->is_pressed() ? LobbyPanelStage::ROOM_DIRECT : LobbyPanelStage::ROOM_SCAN);
  });
  join_option_button_->toggled.connect(this, [this](bool on) {
    playClick();
    log("Lobby join option toggled, type address: {}", on);
  });
  delete_button_->pressed.connect(this, [this] {
    playClick();
    if (listed_archives_.empty()) return;
    confirm_delete_ = true;
    openConfirmDialog();
  });
  for (auto& [level, button] : level_buttons_) {
    GameScene l = level;
    BaseButton* b = button;
    button->pressed.connect(this, [this, l, b] { selectLevel(l, b); });
  }
  refresh_button_->pressed.connect(this, [this] {
    playClick();
    sendScanRoom();
  });
  scan_join_button_->pressed.connect(this, [this] {
    playClick();
    room_flow_->joinFromList();
  });
  auto direct_join = [this] {
    playClick();
    room_flow_->joinByAddress(address_line_edit_->text());
  };
  direct_join_button_->pressed.connect(this, direct_join);
  address_line_edit_->text_submitted.connect(this, [direct_join](const std::string&) { direct_join(); });

  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto p = static_cast<PlayerType>(i);
    Seat& s = seats_[static_cast<size_t>(i)];
    s.add_button->pressed.connect(this, [this, p] {
      playClick();
      localRequestJoinRoom(p);
      right_button_->grab_focus();
    });
    s.remove_button->pressed.connect(this, [this, p] {
      playClick();
      removePlayer(p);
      left_button_->grab_focus();
    });
    s.card->character_button()->pressed.connect(this, [this, p] {
      playClick();
      choosing_player_type = p;
      pullCharacterSideBar();
    });
    s.card->bot_toggle()->toggled.connect(this, [this, p](bool on) {
      playClick();
      switchBotFlag(p, on);
    });
    // Down from a seat goes to the start button, not to the neighbour's seat.
    s.card->bot_toggle()->set_focus_neighbour(Side::kBottom, right_button_);
    s.add_button->set_focus_neighbour(Side::kBottom, right_button_);
  }
  left_button_->set_focus_neighbour(Side::kRight, right_button_);
  for (int i = 0; i < kMaxCharacterTypeNum; ++i) {
    auto c = static_cast<CharacterType>(i);
    choose_buttons_[static_cast<size_t>(i)]->pressed.connect(this, [this, c] {
      playClick();
      if (c == CharacterType::PIG && pig_lock_->visible()) {
        displayReminder("lobby_unlock_character_warning");
        return;
      }
      chooseCharacterType(choosing_player_type, c);
      pushCharacterSideBar();
    });
  }
  hide_button_->pressed.connect(this, [this] {
    playClick();
    pushCharacterSideBar(0.0);
  });
}

// ------------------------------------------------------------------------------------------------
// Navigation

void Lobby::transferPanelNext(LobbyPanelStage panel_stage) {
  if (sliding_) {
    log("Lobby transferPanelNext, ignored while the panels slide");
    return;
  }
  navigate_panel_stage_stack.push_back(panel_stage);
  transferPanel(panel_stage);
}

void Lobby::transferPanelBack() {
  if (navigate_panel_stage_stack.size() < 2) {
    log("cannot transfer back, this is the bottom panel");
    return;
  }
  if (sliding_) {
    log("Lobby transferPanelBack, ignored while the panels slide");
    return;
  }
  navigate_panel_stage_stack.pop_back();
  transferPanel(navigate_panel_stage_stack.back(), true);
}

void Lobby::transferPanel(LobbyPanelStage panel_stage, bool go_back) {
  log("Lobby transferPanel, panel_stage: {}, go_back: {}", enum_name(panel_stage), go_back);
  playSlide();
  back_button_->hide();
  LobbyPanelStage old_stage = cur_panel_stage;
  cur_panel_stage = panel_stage;
  run(slidePanels(old_stage, go_back));
}

Task Lobby::slidePanels(LobbyPanelStage old_stage, bool go_back) {
  sliding_ = true;
  LobbyPlate* old_panel = panel_stage_map[old_stage];
  LobbyPlate* new_panel = panel_stage_map[cur_panel_stage];
  Node2D* old_to = go_back ? anchor_next_ : anchor_pre_;
  Node2D* new_from = go_back ? anchor_pre_ : anchor_next_;
  Vec2 a0 = anchorPosition(anchor_cur_, old_panel), a1 = anchorPosition(old_to, old_panel);
  Vec2 b0 = anchorPosition(new_from, new_panel), b1 = anchorPosition(anchor_cur_, new_panel);
  new_panel->set_position(b0);
  new_panel->show();
  if (old_panel != new_panel) {
    tween_->interpolate_value<Vec2>([old_panel](const Vec2& v) { old_panel->set_position(v); }, a0, a1, kSlideSeconds,
                                    Trans::kSine, Ease::kInOut);
  }
  tween_->interpolate_value<Vec2>([new_panel](const Vec2& v) { new_panel->set_position(v); }, b0, b1, kSlideSeconds,
                                  Trans::kSine, Ease::kInOut);
  co_await tween_->all_finished();
  if (old_panel != new_panel) old_panel->hide();
  sliding_ = false;
  arriveAtPanel();
}

void Lobby::arriveAtPanel() {
  updatePageTitle();
  left_label_->set_key("previous_step");
  right_label_->set_key("next_step");
  left_button_->set_disabled(false);
  right_button_->set_disabled(false);
  left_button_->show();
  right_button_->show();
  if (cur_panel_stage == init_panel_stage) {
    back_button_->show();
    left_button_->hide();
    right_button_->hide();
    clearRoom();
  } else {
    back_button_->hide();
  }
  switch (cur_panel_stage) {
    case LobbyPanelStage::ROOM_ENTRY:
      clearRoom();
      create_room_button_->grab_focus();
      break;
    case LobbyPanelStage::GAME_ENTRY:
      clearRoom();
      right_button_->hide();
      story_button_->grab_focus();
      break;
    case LobbyPanelStage::ARCHIVE_SELECT:
      right_label_->set_key("lobby_select_archive");
      clearRoom();
      if (auto* archive = context()->find<GlobalArchive>()) archive->loadArchive();
      rebuildArchiveList();
      break;
    case LobbyPanelStage::LEVEL_SELECT:
      clearRoom();
      if (isLocal()) localRequestJoinRoom(PlayerType::P1);
      right_label_->set_key("lobby_select_level");
      for (auto& [level, button] : level_buttons_)
        if (level == GameScene::LEVEL0) {
          button->grab_focus();
          selectLevel(level, button);
        }
      break;
    case LobbyPanelStage::ROOM_SCAN:
      right_button_->hide();
      refresh_button_->grab_focus();
      sendScanRoom();
      break;
    case LobbyPanelStage::ROOM_DIRECT:
      right_button_->hide();
      address_line_edit_->grab_focus();
      break;
    case LobbyPanelStage::ROOM:
      right_label_->set_key("lobby_enter_game");
      if (!isLocal() && wf_ && !wf_->is_room_host) right_button_->hide();
      setupRoomPanel();
      // The room is ready to start: the start button leads, else the way back.
      right_button_->grab_focus();
      if (!right_button_->has_focus()) left_button_->grab_focus();
      tips_timer_->start(kRoomTipsTimInterval);
      break;
  }
}

void Lobby::displayReminder(const std::string& msg) {
  if (reminder_label_->visible()) {
    log("Lobby displayReminder, dropped while another shows: {}", msg);
    return;
  }
  log("Lobby displayReminder: {}", msg);
  reminder_label_->set_key(msg);
  reminder_label_->show();
  run(fadeReminder(reminder_label_, kReminderSeconds));
}

void Lobby::showPanelReminder(Label* line, const std::string& msg) {
  if (line->visible()) return;
  line->set_key(msg);
  line->show();
  run(fadeReminder(line, kPanelReminderSeconds));
}

Task Lobby::fadeReminder(Label* line, double seconds) {
  auto id = reminder_tween_->interpolate([line](double a) { line->set_opacity(a); }, 1.0, 0.0, seconds, Trans::kCubic,
                                         Ease::kInOut);
  co_await reminder_tween_->finished(id);
  line->hide();
  line->set_opacity(1.0);
}

void Lobby::updateLockContent() {
  auto* gp = context() ? context()->find<GlobalProgress>() : nullptr;
  Progress progress = gp ? gp->progress : Progress{};
  int m = to_int(progress.game_max_level);
  endless_lock_->set_visible(m < to_int(GameScene::LEVEL1_3));
  for (auto& [level, button] : level_buttons_) {
    bool open = m >= to_int(level);
    // A locked level still takes the focus, and a press says how to open it.
    if (auto* lock = button->find("LockMark")) lock->set_visible(!open);
  }
  pig_lock_->set_visible(!progress.game_plus);
  log("Lobby updateLockContent, game_max_level: {}, game_plus: {}", enum_name(progress.game_max_level), progress.game_plus);
}

std::string Lobby::lobbyTipKey(const std::string& key) const {
  auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
  if (!choices) return key;
  return GlobalChoices::handlingKey(key, choices->seatHandling(PlayerType::P1), context()->find<Translation>());
}

void Lobby::onTipsTimeout() {
  tip_tween_->remove_all();
  tip_tween_->interpolate([this](double a) { tip_label_->set_opacity(a); }, 1.0, 0.0, 1.0, Trans::kCubic, Ease::kInOut);
  tip_tween_->interpolate_callback(
      [this] {
        tips_index = (tips_index + 1) % kTipCount;
        tip_label_->set_key(lobbyTipKey(tips_list[static_cast<size_t>(tips_index)]));
      },
      1.0);
  tip_tween_->interpolate([this](double a) { tip_label_->set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kCubic, Ease::kInOut,
                          1.0);
}

// ------------------------------------------------------------------------------------------------
// Frame buttons

void Lobby::on_back_button_pressed() {
  playClick();
  if (!wf_ || sliding_) return;
  log("Lobby on_back_button_pressed, to: {}", enum_name(wf_->pre_game_scene));
  if (!isLocal()) room_flow_->leaveNetwork();
  wf_->transferScene(wf_->pre_game_scene);
}

void Lobby::on_setting_button_pressed() {
  playClick();
  if (wf_) wf_->transferScene(GameScene::SETTING, true);
}

void Lobby::on_left_button_pressed() {
  playClick();
  if (!isLocal() && cur_panel_stage == LobbyPanelStage::ROOM) {
    openConfirmDialog();
    return;
  }
  transferPanelBack();
}

void Lobby::on_right_button_pressed() {
  playClick();
  if (sliding_ || !wf_) return;
  switch (cur_panel_stage) {
    case LobbyPanelStage::ARCHIVE_SELECT:
      if (auto* archive = context()->find<GlobalArchive>()) archive->current_archive = selected_archive;
      if (isLocal())
        transferPanelNext(LobbyPanelStage::ROOM);
      else
        launchRoomCell();
      break;
    case LobbyPanelStage::LEVEL_SELECT:
      if (isLocal())
        transferPanelNext(LobbyPanelStage::ROOM);
      else
        launchRoomCell();
      break;
    case LobbyPanelStage::ROOM:
      if (isLocal())
        enterGame();
      else
        sendLevelStart();
      break;
    default:
      break;
  }
}

void Lobby::on_setting_hide() {
  switch (cur_panel_stage) {
    case LobbyPanelStage::GAME_ENTRY: story_button_->grab_focus(); break;
    case LobbyPanelStage::ROOM_ENTRY: create_room_button_->grab_focus(); break;
    case LobbyPanelStage::ARCHIVE_SELECT: rebuildArchiveList(); break;
    default: left_button_->grab_focus(); break;
  }
}

void Lobby::openConfirmDialog() {
  if (auto* question = dialog_panel_->find_as<Label>("Question")) {
    question->set_key(confirm_delete_ ? "lobby_delete_confirm" : "lobby_leave_confirm");
    question->set_wrap(true);
  }
  yes_button_->set_text(confirm_delete_ ? "lobby_delete_yes" : "lobby_yes");
  no_button_->set_text(confirm_delete_ ? "lobby_delete_no" : "lobby_no");
  confirm_dialog_->show();
  Vec2 size = dialog_panel_->size();
  Vec2 centre{1280, 720};
  auto place = [this, size, centre](double s) {
    dialog_panel_->set_scale({s, s});
    dialog_panel_->set_position(centre + size * (-0.5 * s));
  };
  place(0.5);
  tween_->interpolate(place, 0.5, 1.0, 0.2, Trans::kCubic, Ease::kInOut);
  no_button_->grab_focus();
}

Task Lobby::closeConfirmDialog(bool yes) {
  playClick();
  Vec2 size = dialog_panel_->size();
  Vec2 centre{1280, 720};
  tween_->interpolate(
      [this, size, centre](double s) {
        dialog_panel_->set_scale({s, s});
        dialog_panel_->set_position(centre + size * (-0.5 * s));
      },
      1.0, 0.8, 0.1, Trans::kCubic, Ease::kInOut);
  bool deleting = confirm_delete_;
  confirm_delete_ = false;
  if (yes && !deleting && !isLocal() && cur_panel_stage == LobbyPanelStage::ROOM) sendLeaveRoom();
  co_await wait(0.1);
  confirm_dialog_->hide();
  if (deleting) {
    if (yes) deleteArchive();
    if (!yes) delete_button_->grab_focus();  // the list takes the focus again after a deletion
    co_return;
  }
  back_button_->grab_focus();
  if (!back_button_->has_focus()) left_button_->grab_focus();
}

// ------------------------------------------------------------------------------------------------
// Game choices

void Lobby::startGame(GameMode mode, GameScene level) {
  if (sliding_ || !wf_) return;
  wf_->is_new_game = true;
  wf_->game_mode = mode;
  wf_->game_level = level;
  log("Lobby startGame, game_mode: {}, game_level: {}", enum_name(mode), enum_name(level));
  if (isLocal()) {
    clearRoom();
    // The line-up of the last game of this mode sits again; else player 1 alone.
    if (auto kept = wf_->local_line_ups.find(to_int(mode)); kept != wf_->local_line_ups.end())
      for (auto& [id, pick] : kept->second) seatPick(pick);
    if (wf_->occupied_player_type_map.empty()) localRequestJoinRoom(PlayerType::P1);
    transferPanelNext(LobbyPanelStage::ROOM);
  } else {
    launchRoomCell();
  }
}

void Lobby::selectLevel(GameScene level, BaseButton* button) {
  playClick();
  if (auto* lock = button->find("LockMark"); lock && lock->visible()) {
    displayReminder("lobby_level_locked_warning");
    return;
  }
  if (wf_) wf_->game_level = level;
  level_title_label_->set_key(levelTitleKey(level));
  Rect r = static_cast<Control*>(button)->rect();
  Vec2 m = level_mark_->size();
  double x = level == GameScene::LEVEL_BOSS ? r.x + (r.w - m.x) / 2 : r.x;
  level_mark_->set_position({x, r.y - level_mark_margin - m.y});
  // The marker shows the animal of player 1.
  CharacterType c = CharacterType::BEAR;
  if (wf_)
    for (auto& [id, pick] : wf_->player_pick_map)
      if (pick.player_type == PlayerType::P1) c = pick.character_type;
  level_mark_avatar_->set_picture(avatar_picture(c));
  log("Lobby select level: {}", enum_name(level));
}

// ------------------------------------------------------------------------------------------------
// Archives

void Lobby::rebuildArchiveList() {
  playClick();
  for (auto& child : archive_list_->children()) {
    child->queue_free();
    child->set_visible(false);
  }
  listed_archives_.clear();
  auto* ga = context()->find<GlobalArchive>();
  bool network = !isLocal();
  if (ga)
    for (const Archive& a : ga->archive_total)
      if (a.is_network_game == network) listed_archives_.push_back(a);
  sortArchivesNewestFirst(listed_archives_);

  std::string lang = language();
  LobbyButton* first = nullptr;
  for (size_t i = 0; i < listed_archives_.size(); ++i) {
    const Archive& a = listed_archives_[i];
    Color fill = i % 2 == 0 ? LobbyButton::kBlue : LobbyButton::kGreen;
    Color shade = i % 2 == 0 ? LobbyButton::kBlueShade : LobbyButton::kGreenShade;
    auto* item = archive_list_->add<LobbyButton>("ArchiveItem", "", fill, shade);
    item->set_size({1000, 120});
    item->set_minimum_size({0, 120});
    item->set_focusable(true);
    add_button_label(item, 46, Label::Align::kLeft)->set_text(archiveItemText(a, lang));
    std::string id = a.archive_id;
    item->pressed.connect(this, [this, id] { selectArchive(id); });
    // The preview follows the focus; pressing chooses (with its click).
    item->focus_entered.connect(this, [this, id] { previewArchive(id); });
    if (!first) first = item;
  }
  if (auto* empty = find("UI/ArchiveSelectPanel/EmptyLabel")) empty->set_visible(!first);
  delete_button_->set_disabled(!first);
  if (first) {
    archive_scroll_->set_scroll(0);
    first->grab_focus();
    right_button_->set_disabled(false);
    right_button_->show();
    selectArchive(listed_archives_.front().archive_id);
  } else {
    archive_picture_->set_picture("");
    static_cast<ArchiveSnapshot*>(archive_picture_)->set_file("");
    for (auto* a : archive_avatars_) a->hide();
    archive_info_label_->set_text("");
    archive_player_label_->set_text("");
    archive_score_label_->set_text("");
    archive_snapshot_.clear();
    right_button_->set_disabled(true);
    right_button_->hide();
    left_button_->grab_focus();
  }
}

void Lobby::selectArchive(const std::string& archive_id) {
  playClick();
  previewArchive(archive_id);
}

void Lobby::previewArchive(const std::string& archive_id) {
  auto* ga = context()->find<GlobalArchive>();
  const Archive* a = ga ? ga->findArchive(archive_id) : nullptr;
  if (!a) {
    log("Lobby selectArchive, no archive with id: {}", archive_id);
    return;
  }
  right_button_->set_disabled(false);
  selected_archive = *a;
  selected_archive_index = std::atoi(archive_id.c_str());
  // The saved picture, or the level's scenery when it cannot be shown; its players either way.
  // Only a picture of the archive's own is read.
  bool own = ga->isOwnSnapshotPath(a->game_snapshot);
  archive_snapshot_ = own && files::exists(a->game_snapshot) ? a->game_snapshot : std::string();
  if (archive_snapshot_.empty()) log("Lobby selectArchive, snapshot cannot be loaded: {}", a->game_snapshot);
  static_cast<ArchiveSnapshot*>(archive_picture_)->set_file(archive_snapshot_);
  archive_picture_->set_picture(region_backdrop(a->game_level));
  size_t n = 0;
  int64_t score = 0;
  for (auto& [id, player] : a->players) {
    if (n < archive_avatars_.size()) {
      archive_avatars_[n]->set_picture(avatar_picture(player.character_type));
      archive_avatars_[n]->show();
    }
    ++n;
    score += player.score;
  }
  for (size_t i = n; i < archive_avatars_.size(); ++i) archive_avatars_[i]->hide();
  archive_info_label_->set_key(levelTitleKey(a->game_level));
  if (levelTitleKey(a->game_level).empty()) archive_info_label_->set_text("");
  archive_player_label_->set_text(std::to_string(a->players.size()));
  archive_score_label_->set_text(std::to_string(score));
  log("Lobby selectArchive, archive_id: {}", archive_id);
}

void Lobby::deleteArchive() {
  playClick();
  auto* ga = context()->find<GlobalArchive>();
  if (!ga || listed_archives_.empty()) return;
  log("Lobby deleteArchive, index: {}", selected_archive_index);
  ga->removeArchive(std::to_string(selected_archive_index));
  rebuildArchiveList();
  ga->saveArchive(false);
}

// ------------------------------------------------------------------------------------------------
// Seats

void Lobby::localRequestJoinRoom(PlayerType player_type) {
  if (!wf_) return;
  if (wf_->occupied_player_type_map.size() >= static_cast<size_t>(kMaxMultiplayerNum)) {
    log("reached max player num, cannot at now");
    return;
  }
  if (!wf_->occupied_player_type_map.contains(player_type)) {
    PlayerPickData pick;
    pick.client_id = std::string(ClientIdPrefix) + std::to_string(to_int(player_type));
    pick.player_type = player_type;
    auto* gp = context()->find<GlobalProgress>();
    bool plus = gp && gp->progress.game_plus;
    pick.character_type = static_cast<CharacterType>(tree()->random().randi_range(0, plus ? 2 : 1));
    pick.is_room_host = false;
    pick.is_bot = false;
    wf_->occupied_player_type_map[player_type] = pick.character_type;
    wf_->player_pick_map[pick.client_id] = pick;
    updatePlayer(pick);
    log("client_id:{}, pick player type: {}, character_type: {}", pick.client_id, to_int(player_type),
        to_int(pick.character_type));
  }
  Seat& s = seat(player_type);
  s.add_button->hide();
  if (player_type != PlayerType::P1) s.remove_button->show();
}

void Lobby::removePlayer(PlayerType player_type) {
  if (!wf_) return;
  std::string client_id;
  for (auto& [id, pick] : wf_->player_pick_map)
    if (pick.player_type == player_type) client_id = id;
  if (!client_id.empty()) {
    wf_->player_pick_map.erase(client_id);
    wf_->player_info_map.erase(client_id);
  }
  wf_->occupied_player_type_map.erase(player_type);
  Seat& s = seat(player_type);
  s.card->hide();
  s.remove_button->hide();
  s.add_button->show();
  log("Lobby removePlayer, player_type: {}", to_int(player_type));
}

void Lobby::chooseCharacterType(PlayerType player_type, CharacterType character_type) {
  if (!wf_) return;
  for (auto& [id, pick] : wf_->player_pick_map) {
    if (pick.player_type != player_type) continue;
    pick.character_type = character_type;
    if (!isLocal()) sendUpdateRoomPlayer(pick);
  }
  seat(player_type).card->setCharacter(character_type);
  log("Lobby chooseCharacterType, player_type: {}, character_type: {}", to_int(player_type), to_int(character_type));
}

void Lobby::switchBotFlag(PlayerType player_type, bool is_bot) {
  log("Lobby switchBotFlag, player_type: {}", to_int(player_type));
  log("Lobby switchBotFlag, is_bot: {}", is_bot);
  if (!wf_) return;
  for (auto& [id, pick] : wf_->player_pick_map) {
    if (pick.player_type != player_type) continue;
    pick.is_bot = is_bot;
    if (!isLocal()) sendUpdateRoomPlayer(pick);
  }
  seat(player_type).card->setBot(is_bot);
}

void Lobby::updatePlayer(const PlayerPickData& player_pick) {
  LobbySeatCard* card = seat(player_pick.player_type).card;
  card->show();
  card->setCharacter(player_pick.character_type);
  card->setBot(player_pick.is_bot);
  if (!isLocal()) {
    bool own = wf_ && player_pick.client_id == wf_->client_id;
    card->setSteering(own ? LobbySeatCard::Steering::kThisDevice : LobbySeatCard::Steering::kOtherDevice);
    if (own) {
      card->current_mark()->show();
    } else {
      card->character_button()->set_disabled(true);
      card->bot_toggle()->set_disabled(true);
    }
    if (player_pick.is_room_host) card->host_mark()->show();
  } else if (player_pick.player_type == PlayerType::P1) {
    card->bot_toggle()->set_disabled(true);
  }
}

void Lobby::playerLeave(const std::string& client_id, PlayerType player_type) {
  log("Lobby playerLeave, client_id: {}, player_type: {}", client_id, to_int(player_type));
  seat(player_type).card->hide();
  if (player_type == PlayerType::P1 || (wf_ && client_id == wf_->client_id)) transferPanelBack();
}

void Lobby::updateRoom() {
  if (!wf_) return;
  if (!isLocal())
    for (auto& s : seats_) {
      s.add_button->hide();
      s.remove_button->hide();
    }
  // The room's own default title is a key, shown in this device's language.
  if (wf_->room_info.room_title == "lobby_room_default_name")
    room_title_value_->set_key(wf_->room_info.room_title);
  else
    room_title_value_->set_text(wf_->room_info.room_title);
  room_ip_value_->set_text(roomAddressText());
  // Several addresses fit the banner in a smaller type.
  if (room_ip_font_ == 0) room_ip_font_ = room_ip_value_->font_size();
  int font = room_ip_font_;
  room_ip_value_->set_font_size(font);
  while (font > 24 && room_ip_value_->size().x > 0.0 && room_ip_value_->text_size().x > room_ip_value_->size().x - 40.0)
    room_ip_value_->set_font_size(font -= 2);
  updateWebJoin();
  if (auto* gs = context()->find<GlobalSetting>()) gs->setting.cutscene = wf_->room_info.cutscene;
}

std::string Lobby::roomAddressText() const {
  // The host shows every address it is reached at; a guest the room's. Then the transport, which
  // every device of the room must use.
  std::vector<std::string> shown;
  if (wf_->is_room_host && !wf_->host_addresses.empty())
    shown = wf_->host_addresses;
  else if (!wf_->room_info.ip.empty())
    shown.push_back(fmt::format("{}:{}", wf_->room_info.ip, wf_->room_info.port));
  if (shown.size() > 3) shown.resize(3);
  return fmt::format("{}  ({})", fmt::join(shown, "  "), GameWorkflow::transportName(wf_->build.network_type));
}

void Lobby::clearRoom() {
  log("Lobby clearRoom");
  if (!isLocal() && room_flow_) room_flow_->closeRoom();
  if (wf_) {
    wf_->occupied_player_type_map.clear();
    wf_->player_pick_map.clear();
    wf_->player_info_map.clear();
    wf_->monster_info_map.clear();
  }
  side_bar_->hide();
  side_bar_sliding_ = false;
  room_ip_banner_->hide();
  for (auto& s : seats_) {
    s.add_button->set_visible(isLocal());
    s.remove_button->hide();
    s.card->character_button()->set_disabled(false);
    s.card->bot_toggle()->set_disabled(false);
    s.card->setBot(false);
    s.card->setSteering(LobbySeatCard::Steering::kLocalSeat);
    s.card->current_mark()->hide();
    s.card->host_mark()->hide();
    s.card->hide();
  }
  if (tips_timer_) tips_timer_->stop();
}

void Lobby::setupRoomPanel() {
  if (!isLocal()) {
    room_ip_banner_->show();
    room_title_banner_->show();
    for (auto& s : seats_) s.card->bot_toggle()->set_disabled(true);
    return;
  }
  room_ip_banner_->hide();
  room_title_banner_->hide();
  // Each free seat says which of its keys takes it, as bound.
  auto* bindings = context()->find<GlobalBindings>();
  auto* tr = context()->find<Translation>();
  for (int i = 0; i < kMaxMultiplayerNum && bindings && tr; ++i) {
    auto* hint = seats_[static_cast<size_t>(i)].add_button->find_as<Label>("HintLabel");
    std::string key = bindings->keyLabel(actions::kSeatActions[static_cast<size_t>(i)].fly);
    std::string text = tr->tr("lobby_join_hint_key");
    if (auto at = text.find("{key}"); at != std::string::npos && hint && !key.empty()) {
      hint->set_text(text.replace(at, 5, key));
    } else if (hint) {
      hint->set_key(fmt::format("lobby_join_hint_p{}", i + 1));
    }
  }
  for (auto& s : seats_) {
    s.card->current_mark()->hide();
    s.card->host_mark()->hide();
    s.card->bot_toggle()->set_disabled(s.card->player_type() == PlayerType::P1);
  }
  if (!wf_ || wf_->is_new_game) return;

  // A saved game goes on: take over its state, then seat its players.
  if (auto* ga = context()->find<GlobalArchive>()) {
    ArchiveGameState state = ga->applyCurrentArchive();
    wf_->game_mode = state.game_mode;
    wf_->game_level = state.game_level;
    wf_->player_info_map = state.players;
    wf_->monster_info_map = state.monsters;
    wf_->total_duration = state.total_duration;
    log("Lobby continue archive, game_mode: {}, game_level: {}, players: {}", enum_name(state.game_mode),
        enum_name(state.game_level), state.players.size());
  }
  for (auto& [id, info] : wf_->player_info_map) {
    if (wf_->occupied_player_type_map.contains(info.player_type) ||
        wf_->occupied_player_type_map.size() >= static_cast<size_t>(kMaxMultiplayerNum)) {
      log("Lobby continue archive, seat {} skipped: taken or full", to_int(info.player_type));
      continue;
    }
    PlayerPickData pick;
    pick.client_id = id;
    pick.player_type = info.player_type;
    pick.character_type = info.character_type;
    pick.is_bot = info.is_bot;
    pick.is_room_host = false;
    seatPick(pick);
  }
  // An archive that kept nobody still goes on with somebody: player 1 takes a seat.
  if (wf_->occupied_player_type_map.empty()) {
    log("Lobby continue archive, no players kept: seat 1 taken");
    localRequestJoinRoom(PlayerType::P1);
  }
}

void Lobby::seatPick(const PlayerPickData& pick) {
  if (!wf_ || wf_->occupied_player_type_map.contains(pick.player_type)) return;
  wf_->player_pick_map[pick.client_id] = pick;
  wf_->occupied_player_type_map[pick.player_type] = pick.character_type;
  updatePlayer(pick);
  Seat& s = seat(pick.player_type);
  s.add_button->hide();
  if (pick.player_type != PlayerType::P1) s.remove_button->show();
}

void Lobby::enterGame() {
  if (!wf_ || entered_game_) return;
  if (auto* t = context()->find<SceneTransition>(); t && t->is_running()) {
    // A room's start often comes while this lobby still fades in: it is kept, not lost.
    if (!enter_pending_) log("Lobby enterGame, waits for the running transition");
    enter_pending_ = true;
    return;
  }
  enter_pending_ = false;
  if (wf_->player_pick_map.empty()) {
    log("Lobby enterGame, refused: no seat is taken");
    return;
  }
  log("Lobby enterGame");
  tips_timer_->stop();
  // The level reads the seats in seat order, whatever order they were taken in.
  PlayerPickMap ordered;
  OrderedMap<PlayerType, CharacterType> occupied;
  for (int i = 0; i < kMaxMultiplayerNum; ++i)
    for (auto& [id, pick] : wf_->player_pick_map)
      if (to_int(pick.player_type) == i) {
        ordered[id] = pick;
        occupied[pick.player_type] = pick.character_type;
      }
  wf_->player_pick_map = ordered;
  wf_->occupied_player_type_map = occupied;
  if (isLocal()) wf_->local_line_ups[to_int(wf_->game_mode)] = ordered;
  // Seats 1 and 2 play on the keyboard; seats 3 and 4 only have the first and the second gamepad,
  // which the input rule hands them once it counts that many seats, whoever sits in between.
  int humans = 0;
  int last_human = 0;
  for (auto& [id, pick] : ordered)
    if (!pick.is_bot) {
      ++humans;
      last_human = std::max(last_human, to_int(pick.player_type) + 1);
    }
  int seats = last_human >= 3 ? last_human : humans;
  if (auto* input = context()->find<InputMap>()) input->set_local_seat_count(std::clamp(seats, 1, kMaxMultiplayerNum));
  if (wf_->is_new_game) {
    if (auto* ga = context()->find<GlobalArchive>()) {
      // A new game starts from a blank archive, not from the one last played.
      ga->current_archive = Archive{};
      ga->current_archive.is_network_game = wf_->is_network_game;
      ga->current_archive.game_mode = wf_->game_mode;
      ga->current_archive.game_level = wf_->game_level;
      ga->addArchive();
    }
  }
  entered_game_ = true;
  log("start game, game_mode: {}, game_level: {}", to_int(wf_->game_mode), to_int(wf_->game_level));
  if (!wf_->transferScene(wf_->game_level)) {
    log("Lobby enterGame, the scene change was refused");
    entered_game_ = false;
  }
}

void Lobby::pullCharacterSideBar() {
  if (side_bar_sliding_) return;
  side_bar_sliding_ = true;
  auto* room = panel_stage_map[LobbyPanelStage::ROOM];
  Vec2 anchor = room->to_local(anchor_sidebar_->global_position());
  Vec2 size = side_bar_->size();
  Vec2 from{anchor.x, anchor.y - size.y / 2}, to{anchor.x - size.x, anchor.y - size.y / 2};
  side_bar_->set_position(from);
  side_bar_->show();
  run([](Lobby* self, Vec2 a, Vec2 b) -> Task {
    self->tween_->interpolate_value<Vec2>([self](const Vec2& v) { self->side_bar_->set_position(v); }, a, b,
                                          kSideBarSlideSeconds, Trans::kSine, Ease::kInOut);
    co_await self->tween_->all_finished();
    self->side_bar_sliding_ = false;
    self->choose_buttons_[0]->grab_focus();
  }(this, from, to));
}

void Lobby::pushCharacterSideBar(double shift_delay) {
  if (side_bar_sliding_ || !side_bar_->visible()) return;
  side_bar_sliding_ = true;
  auto* room = panel_stage_map[LobbyPanelStage::ROOM];
  Vec2 anchor = room->to_local(anchor_sidebar_->global_position());
  Vec2 size = side_bar_->size();
  Vec2 from{anchor.x - size.x, anchor.y - size.y / 2}, to{anchor.x, anchor.y - size.y / 2};
  run([](Lobby* self, Vec2 a, Vec2 b, double delay) -> Task {
    if (delay > 0) co_await self->wait(delay);
    self->tween_->interpolate_value<Vec2>([self](const Vec2& v) { self->side_bar_->set_position(v); }, a, b,
                                          kSideBarSlideSeconds, Trans::kSine, Ease::kInOut);
    co_await self->tween_->all_finished();
    self->side_bar_->hide();
    self->side_bar_sliding_ = false;
    self->left_button_->grab_focus();
  }(this, from, to, shift_delay));
}

// ------------------------------------------------------------------------------------------------
// Network room

bool Lobby::launchRoomCell() { return room_flow_->launchRoomCell(); }
void Lobby::sendScanRoom() { room_flow_->sendScanRoom(); }
void Lobby::sendJoinRoom() { room_flow_->sendJoinRoom(); }
void Lobby::sendLeaveRoom() { room_flow_->sendLeaveRoom(); }
void Lobby::sendUpdateRoomPlayer(const PlayerPickData& player_pick) { room_flow_->sendUpdateRoomPlayer(player_pick); }
void Lobby::sendUpdateRoomInfo(const RoomInfoData& room_info) { room_flow_->sendUpdateRoomInfo(room_info); }
void Lobby::sendLevelStart() { room_flow_->sendLevelStart(); }

void Lobby::rebuildRoomList() {
  for (auto& child : room_list_->children()) {
    child->queue_free();
    child->set_visible(false);
  }
  std::string lang = language();
  LobbyButton* first = nullptr;
  for (size_t i = 0; i < room_info_list.size(); ++i) {
    RoomInfoData& room = room_info_list[i];
    if (room.room_title == "lobby_room_default_name") {
      if (lang == LanguageZH) room.room_title = "欢乐时光";
      else if (lang == LanguageEN) room.room_title = "Funny moment";
    }
    auto* item = room_list_->add<LobbyButton>("RoomItem", "", LobbyButton::kBlue, LobbyButton::kBlueShade);
    item->set_size({1260, 110});
    item->set_minimum_size({0, 110});
    item->set_focusable(true);
    add_button_label(item, 44, Label::Align::kLeft)
        ->set_text(fmt::format("{}    {}    {}/{}", room.room_title, room.ip, room.player_num, kMaxMultiplayerNum));
    int index = static_cast<int>(i);
    item->pressed.connect(this, [this, index] { selectRoom(index); });
    if (!first) first = item;
  }
  if (first) {
    first->grab_focus();
    selectRoom(0);
  } else {
    left_button_->grab_focus();
  }
}

void Lobby::selectRoom(int index) {
  playClick();
  if (index >= 0 && static_cast<size_t>(index) < room_info_list.size()) {
    selected_room_info = room_info_list[static_cast<size_t>(index)];
    log("selected_room_info: {}", GlobalUtil::DumpJson(selected_room_info.to_json()));
  } else {
    log("cannot find room info index: {}", index);
  }
}

Task Lobby::joinCheck(Label* line) {
  co_await wait(kJoinCheckSeconds);
  if (wf_ && !wf_->hub().is_client_connected) {
    log("client not connected to server, show reminder");
    showPanelReminder(line, "lobby_join_fail_network_warning");
  }
}

// ------------------------------------------------------------------------------------------------
// Every frame

void Lobby::playClick() { effect_player_->play(kClickSound); }
void Lobby::playChange() { effect_player_->play(kChangeSound); }
void Lobby::playSlide() { effect_player_->play(kSlideSound); }

void Lobby::_process(double) {
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (!input) return;
  // The settings overlay has the keys while it is open (its own Escape closes it).
  if (auto* setting = context()->find<Setting>(); setting && setting->visible()) return;
  for (auto a : {actions::kUiLeft, actions::kUiRight, actions::kUiUp, actions::kUiDown})
    if (input->is_action_just_pressed(a)) {
      playChange();
      break;
    }
  if (input->is_action_just_pressed(actions::kUiCancel) && !sliding_) {
    // Cancel steps back: the dialogs, the side bar, then the panels, then the home screen.
    if (rank_dialog_->visible())
      closeRankDialog();
    else if (confirm_dialog_->visible())
      run(closeConfirmDialog(false));
    else if (side_bar_->visible())
      pushCharacterSideBar(0.0);
    else if (cur_panel_stage == init_panel_stage)
      back_button_->press();
    else
      left_button_->press();
    return;
  }
  readSeatInputs();
}

void Lobby::readSeatInputs() {
  // In the local room each seat's own controls take it (fly) and give it up (borrow).
  if (!isLocal() || cur_panel_stage != LobbyPanelStage::ROOM || sliding_ || side_bar_->visible() || entered_game_) return;
  auto* input = context()->find<InputMap>();
  for (int i = 1; i < kMaxMultiplayerNum; ++i) {
    auto p = static_cast<PlayerType>(i);
    const auto& keys = actions::kSeatActions[static_cast<size_t>(i)];
    bool taken = wf_ && wf_->occupied_player_type_map.contains(p);
    if (!taken && input->is_action_just_pressed(keys.fly)) {
      playClick();
      localRequestJoinRoom(p);
    } else if (taken && input->is_action_just_pressed(keys.borrow)) {
      playClick();
      removePlayer(p);
    }
  }
}

}  // namespace zk
