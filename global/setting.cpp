/*
 * Builds the settings overlay in code and handles its controls, with a key-binding panel and two
 * question dialogs on top. Full screen, music, cutscene and language are edited in
 * current_setting, a working copy that saveItems writes to the live record and applies to the
 * window, the locale and the music. Volumes, friendly fire, handling and key bindings skip that
 * copy and go straight to their own stores, so leaving never asks about them. _ready must come
 * first, since nearly every other method uses the nodes it creates. Going back runs through
 * hasUnsavedChanges, perhaps the back dialog, and then leave, which hands over to the workflow.
 */
#include "global/setting.h"

#include <cctype>

#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/platform/window.h"
#include "engine/render/color_rect.h"
#include "engine/text/font_library.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/control.h"
#include "engine/ui/panel.h"
#include "engine/ui/choice_switch.h"
#include "engine/ui/slider.h"
#include "global/global_bindings.h"
#include "global/global_choices.h"
#include "global/global_volume.h"
#include "global/global_window.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/scene_transition.h"

namespace zk {
namespace {

constexpr Color kInk = Color::rgb8(58, 40, 51);
constexpr Color kPaper = Color::rgb8(255, 248, 232);
constexpr Color kGlass = Color::rgb8(34, 44, 78);
constexpr Color kRim = Color::rgb8(255, 210, 63);
constexpr std::array<Color, 4> kSeatColours{Color::rgb8(255, 111, 168), Color::rgb8(74, 163, 255),
                                            Color::rgb8(255, 210, 63), Color::rgb8(76, 208, 122)};

// The buttons below the rows belong to the UI root and not to this panel, so their coordinates are
// absolute. The last row starts at 160 + 7 * 122 = 1014 inside the panel, and its button ends at
// 40 + 1014 + 116 = 1170, which leaves 50 units above the back and save buttons at 1220.
constexpr Rect kPanelRect{580.0, 40.0, 1400.0, 1340.0};
// The key panel, centred, lies over the whole settings panel and its buttons, so nothing of them
// (the title least of all) shows cut in half at its edge.
constexpr Vec2 kKeyPanelSize{2000.0, 1360.0};
constexpr int kKeyCellFontSize = 46;
constexpr Vec2 kDialogSize{1120.0, 540.0};
constexpr double kRowWidth = 1200.0;
constexpr double kRowHeight = 108.0;
constexpr double kRowStep = 122.0;
constexpr double kFirstRow = 160.0;
constexpr double kKeyHeadWidth = 440.0;
constexpr double kKeyCellWidth = 360.0;
constexpr double kKeyCellHeight = 118.0;
constexpr Color kConflict = Color::rgb8(214, 64, 72);

Rect centredRect(Vec2 size) {
  // In a field of 2560 by 1440, the dialog size of 1120 by 540 gives a corner at (720, 450).
  return {(Control::kFieldWidth - size.x) / 2.0, (Control::kFieldHeight - size.y) / 2.0, size.x, size.y};
}

// Places a control scaled by `k` about the centre of its resting rectangle `home`.
void scaleAbout(Control* c, const Rect& home, double k) {
  // Moving the corner by half of the lost size keeps the centre still. With x 720, width 1120 and
  // k 0.5, the corner goes to 720 + 280 = 1000 and the width shrinks to 560, so the centre stays
  // at 1280.
  c->set_scale({k, k});
  c->set_position({home.x + home.w * (1.0 - k) / 2.0, home.y + home.h * (1.0 - k) / 2.0});
}

Label* addLabel(Node& parent, const std::string& name, const std::string& key, Rect box, int size,
                Color color, Label::Align align = Label::Align::kCenter) {
  auto* l = parent.add<Label>(name);
  // An empty key leaves the label without a text key, for callers that fill it in later.
  if (!key.empty()) l->set_key(key);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  l->set_align(align);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

Button* addButton(Node& parent, const std::string& name, const std::string& key, Rect r, int size = 54) {
  auto* b = parent.add<Button>(name, key);
  b->set_rect(r);
  b->set_font_size(size);
  return b;
}

// Adds one switch row, centred in the settings panel, and returns the box so that the caller can
// keep it. The box fills the whole row, so a press on the caption counts as well as one on the
// switch itself. The (1400 - 1200) / 2 sum leaves a margin of 100 on each side.
CheckBox* addToggleRow(Control& panel, const std::string& item, const std::string& box_name,
                       const std::string& key, double y) {
  auto* row = panel.add<Control>(item);
  row->set_rect({(kPanelRect.w - kRowWidth) / 2.0, y, kRowWidth, kRowHeight});
  row->set_mouse_filter(Control::MouseFilter::kPass);
  auto* box = row->add<CheckBox>(box_name, key);
  box->set_rect({0.0, 0.0, kRowWidth, kRowHeight});
  box->set_look(CheckBox::Look::kSwitch);
  box->set_font_size(56);
  return box;
}

}  // namespace

Setting::Setting() : CanvasLayer("Setting", kLayer) {
  set_pause_mode(PauseMode::kAlways);  // opened from a paused level
}

// --- Creation ------------------------------------------------------------------------------

void Setting::_ready() {
  // Both helpers are created before any control, because the click sounds and the pop-in
  // animations of the handlers use them without a null check.
  effect_player_ = add<SoundPlayer>("EffectPlayer");
  tween_ = add<Tween>("Tween");
  add<ColorRect>("Dim")->set_color(Color{0.03, 0.04, 0.10, 0.74});
  ui_ = add<Control>("UI");
  ui_->set_full_rect();
  ui_->set_modal(true);  // the scene underneath takes no input while the settings show
  buildSettingPanel(*ui_);

  back_button_ = addButton(*ui_, "BackButton", "setting_back", {760.0, 1220.0, 480.0, 120.0});
  save_button_ = addButton(*ui_, "SaveButton", "setting_save", {1320.0, 1220.0, 480.0, 120.0});
  // The key panel and the dialogs are added after the back and save buttons, so as later siblings
  // they lie over them.
  buildKeyPanel(*ui_);
  buildBackDialog(*ui_);

  full_screen_box_->pressed.connect(this, [this] { on_full_screen_check_box_pressed(); });
  music_box_->pressed.connect(this, [this] { on_music_check_button_pressed(); });
  cutscene_box_->pressed.connect(this, [this] { on_cutscene_check_button_pressed(); });
  friendly_fire_box_->pressed.connect(this, [this] { on_friendly_fire_check_button_pressed(); });
  find_as<Button>("UI/SettingPanel/LanguageItem/LanguageLeftButton")
      ->pressed.connect(this, [this] { on_language_left_button_pressed(); });
  find_as<Button>("UI/SettingPanel/LanguageItem/LanguageRightButton")
      ->pressed.connect(this, [this] { on_language_right_button_pressed(); });
  key_button_->pressed.connect(this, [this] { on_key_button_pressed(); });
  close_button_->pressed.connect(this, [this] { on_close_button_pressed(); });
  save_button_->pressed.connect(this, [this] { on_save_button_pressed(); });
  back_button_->pressed.connect(this, [this] { on_back_button_pressed(); });
  yes_button_->pressed.connect(this, [this] { on_yes_button_pressed(); });
  no_button_->pressed.connect(this, [this] { on_no_button_pressed(); });
  reset_keys_button_->pressed.connect(this, [this] { on_reset_keys_button_pressed(); });
  music_volume_slider_->value_changed.connect(this, [this](int v) { on_music_volume_changed(v); });
  effects_volume_slider_->value_changed.connect(this, [this](int v) { on_effects_volume_changed(v); });

  Context* ctx = context();
  // The working copy has to be filled before applyItems, which copies it into the controls. From
  // here on the starting values are set through the no_signal calls, because the handlers are
  // already connected and would otherwise play sounds and save during start-up.
  if (auto* gs = ctx->find<GlobalSetting>()) current_setting = gs->setting;
  applyItems();
  // A phone or tablet always plays full screen.
  if (auto* util = ctx->find<GlobalUtil>(); util && util->isMobile()) {
    // This comes after applyItems, which still sees an enabled box and sets it from the record.
    // Once the box is disabled, later applyItems calls leave it switched on.
    full_screen_box_->set_pressed_no_signal(true);
    full_screen_box_->set_disabled(true);
  }
  // Friendly fire and the volumes are read from their own stores, as they are not part of the
  // setting record.
  if (auto* choices = ctx->find<GlobalChoices>()) friendly_fire_box_->set_pressed_no_signal(choices->friendly_fire);
  if (auto* volume = ctx->find<GlobalVolume>()) {
    music_volume_slider_->set_value_no_signal(volume->music);
    effects_volume_slider_->set_value_no_signal(volume->effects);
  }
  connectWindow(ctx->find<Window>());
  key_panel_->hide();
  back_dialog_->hide();
  conflict_dialog_->hide();
  conflict_close_button_->pressed.connect(this, [this] { on_conflict_close_button_pressed(); });
  conflict_stay_button_->pressed.connect(this, [this] { on_conflict_stay_button_pressed(); });
  // Focus is taken on setting_show and not when the panel is built, since the overlay starts
  // hidden. The transition must already be in the context at this point, or the back button gets
  // no focus on opening.
  if (auto* t = ctx->find<SceneTransition>())
    t->setting_show.connect(this, [this] { back_button_->grab_focus(); });
  hide();
  log("Setting ready");
}

void Setting::buildSettingPanel(Control& ui) {
  auto* panel = ui.add<Panel>("SettingPanel");
  panel->set_rect(kPanelRect);
  panel->set_color(kGlass);
  panel->set_border(kRim, 8.0);
  addLabel(*panel, "Title", "setting_title", {0.0, 30.0, kPanelRect.w, 130.0}, 88, kPaper)
      ->set_outline(kInk, 8);

  // Rows are 108 high and 122 apart, which leaves a gap of 14. Row 0 starts at 160 and row 7, the
  // key button, at 1014.
  auto row_y = [](int i) { return kFirstRow + kRowStep * i; };
  full_screen_box_ = addToggleRow(*panel, "FullScreenItem", "FullScreenCheckBox", "setting_full_screen", row_y(0));
  music_box_ = addToggleRow(*panel, "MusicItem", "MusicCheckButton", "setting_music", row_y(1));
  // Does for a slider what addToggleRow does for a switch: a centred row that the slider fills
  // completely.
  auto add_slider = [&](const char* item, const char* name, const char* key, double y) {
    auto* row = panel->add<Control>(item);
    row->set_rect({(kPanelRect.w - kRowWidth) / 2.0, y, kRowWidth, kRowHeight});
    row->set_mouse_filter(Control::MouseFilter::kPass);
    auto* slider = row->add<Slider>(name, key);
    slider->set_rect({0.0, 0.0, kRowWidth, kRowHeight});
    slider->set_font_size(56);
    return slider;
  };
  music_volume_slider_ = add_slider("MusicVolumeItem", "MusicVolumeSlider", "setting_music_volume", row_y(2));
  effects_volume_slider_ = add_slider("EffectsVolumeItem", "EffectsVolumeSlider", "setting_effects_volume", row_y(3));
  cutscene_box_ = addToggleRow(*panel, "CutsceneItem", "CutsceneCheckButton", "setting_cutscene", row_y(4));

  auto* language = panel->add<Control>("LanguageItem");
  language->set_rect({(kPanelRect.w - kRowWidth) / 2.0, row_y(5), kRowWidth, kRowHeight});
  language->set_mouse_filter(Control::MouseFilter::kPass);
  addLabel(*language, "Label", "setting_language", {24.0, 0.0, 420.0, kRowHeight}, 56,
           ui.theme().text, Label::Align::kLeft);
  addButton(*language, "LanguageLeftButton", "setting_language_prev", {560.0, 8.0, 100.0, 100.0}, 60);
  // The key given here is a starting value; applyLanguageIndex replaces it as soon as _ready calls
  // applyItems.
  language_label_ = addLabel(*language, "LanguageOptionLabel", "setting_language_zh",
                             {670.0, 0.0, 420.0, kRowHeight}, 56, kRim);
  addButton(*language, "LanguageRightButton", "setting_language_next", {1100.0, 8.0, 100.0, 100.0}, 60);

  friendly_fire_box_ = addToggleRow(*panel, "FriendlyFireItem", "FriendlyFireCheckButton", "setting_friendly_fire",
                                    row_y(6));
  key_button_ = addButton(*panel, "KeyButton", "setting_keys",
                          {(kPanelRect.w - 640.0) / 2.0, row_y(7), 640.0, 116.0});
}

// Builds the frame, the note and the two buttons. The grid itself is left out and is added by
// fillKeyTable the first time the panel is filled. The note at 1000 leaves room for that grid,
// which ends at 180 + 100 + 6 * 118 = 988.
void Setting::buildKeyPanel(Control& ui) {
  auto* panel = ui.add<Panel>("KeyPanel");
  panel->set_rect(centredRect(kKeyPanelSize));
  panel->set_color(kGlass);
  panel->set_border(kRim, 8.0);
  panel->set_modal(true);
  key_panel_ = panel;
  addLabel(*panel, "Title", "setting_key_title", {0.0, 50.0, kKeyPanelSize.x, 120.0}, 80, kPaper)
      ->set_outline(kInk, 8);
  key_note_ = addLabel(*panel, "Note", "setting_key_note", {40.0, 1000.0, kKeyPanelSize.x - 80.0, 90.0}, 42,
                       Color::rgb8(200, 212, 240));
  key_note_->set_wrap(true);
  close_button_ = addButton(*panel, "CloseButton", "setting_key_close", {480.0, 1200.0, 480.0, 120.0});
  reset_keys_button_ = addButton(*panel, "ResetKeysButton", "setting_key_reset", {1040.0, 1200.0, 480.0, 120.0});
}

// The grid of the four seats' actions: a plate, and over it a button per cell that waits for the
// key to bind when pressed.
void Setting::buildKeyTable() {
  auto* table = key_panel_->add<Control>("KeyTable");
  // Four seat columns beside the action names give 440 + 4 * 360 = 1880 units, which leaves 60 on
  // either side of the 2000 wide panel. The height counts six rows: the five actions and the
  // handling row below them.
  table->set_rect({60.0, 180.0, kKeyHeadWidth + 4.0 * kKeyCellWidth, 100.0 + 6.0 * kKeyCellHeight});
  table->set_mouse_filter(Control::MouseFilter::kPass);
  constexpr std::array<const char*, 5> kActionKeys{"setting_key_move_left", "setting_key_move_right",
                                                   "setting_key_fly", "setting_key_throw",
                                                   "setting_key_borrow"};
  for (size_t seat = 0; seat < 4; ++seat) {
    Rect r{kKeyHeadWidth + kKeyCellWidth * static_cast<double>(seat), 0.0, kKeyCellWidth, 90.0};
    auto* plate = table->add<ColorRect>(fmt::format("Seat{}Plate", seat + 1));
    plate->set_position({r.x + 16.0, 8.0});
    plate->set_size({r.w - 32.0, 74.0});
    plate->set_color(kSeatColours[seat]);
    addLabel(*table, fmt::format("Seat{}", seat + 1), fmt::format("setting_key_seat{}", seat + 1), r, 52, kInk);
  }
  for (size_t row = 0; row < kActionKeys.size(); ++row) {
    double y = 100.0 + kKeyCellHeight * static_cast<double>(row);
    if (row % 2 == 0) {
      auto* band = table->add<ColorRect>(fmt::format("Band{}", row));
      band->set_position({0.0, y});
      band->set_size({kKeyHeadWidth + 4.0 * kKeyCellWidth, kKeyCellHeight});
      band->set_color(Color{1.0, 1.0, 1.0, 0.06});
    }
    addLabel(*table, fmt::format("Action{}", row), kActionKeys[row], {20.0, y, kKeyHeadWidth - 20.0, kKeyCellHeight},
             50, kPaper, Label::Align::kLeft);
    for (size_t seat = 0; seat < 4; ++seat) {
      Rect cell{kKeyHeadWidth + kKeyCellWidth * static_cast<double>(seat) + 10.0, y + 8.0, kKeyCellWidth - 20.0,
                kKeyCellHeight - 16.0};
      // Plate and button share one rectangle. The button is flat, so the colour that fillKeyTable
      // gives the plate shows through it. Node names put the row first (Key2_0 is row 2, seat 0),
      // while SeatAction and on_key_cell_pressed take the seat first.
      auto* plate = table->add<ColorRect>(fmt::format("KeyPlate{}_{}", row, seat));
      plate->set_position(cell.position());
      plate->set_size(cell.size());
      auto* b = addButton(*table, fmt::format("Key{}_{}", row, seat), "", cell, kKeyCellFontSize);
      b->set_flat(true);
      // The indices are copied as ints so that each button's handler keeps its own cell after the
      // loops have moved on.
      int s_index = static_cast<int>(seat), r_index = static_cast<int>(row);
      b->pressed.connect(this, [this, s_index, r_index] { on_key_cell_pressed(s_index, r_index); });
    }
  }
  // Below the keys, how each seat's animal answers them.
  const double y = 100.0 + kKeyCellHeight * static_cast<double>(kActionKeys.size());
  addLabel(*table, "ActionHandling", "setting_key_handling", {20.0, y, kKeyHeadWidth - 20.0, kKeyCellHeight}, 50,
           kPaper, Label::Align::kLeft);
  for (size_t seat = 0; seat < 4; ++seat) {
    Rect cell{kKeyHeadWidth + kKeyCellWidth * static_cast<double>(seat) + 10.0, y + 8.0, kKeyCellWidth - 20.0,
              kKeyCellHeight - 16.0};
    auto* choice = table->add<ChoiceSwitch>(fmt::format("Handling{}", seat));
    choice->set_rect(cell);
    // The order matters: index 0 is classic and 1 is responsive, in fillKeyTable and
    // on_handling_changed too.
    choice->set_choices({"setting_handling_classic", "setting_handling_responsive"});
    choice->set_font_size(44);
    int s_index = static_cast<int>(seat);
    choice->index_changed.connect(this, [this, s_index](int i) { on_handling_changed(s_index, i); });
  }
}

// The cells show each action's key and gamepad button; shared ones are marked red.
void Setting::fillKeyTable() {
  // Creates the grid on first use, then rewrites every cell from the current bindings. Callers run
  // it after each change to the bindings or to the waiting cell, so it has to be cheap to repeat
  // and must not trigger handlers.
  if (!key_panel_->find("KeyTable")) buildKeyTable();
  if (auto* choices = context()->find<GlobalChoices>())
    for (int seat = 0; seat < 4; ++seat)
      if (auto* c = key_panel_->find_as<ChoiceSwitch>(fmt::format("KeyTable/Handling{}", seat)))
        c->set_index_no_signal(choices->handling[static_cast<size_t>(seat)] == Handling::RESPONSIVE ? 1 : 0);
  auto* bindings = context()->find<GlobalBindings>();
  std::string pad_word = ui_->tr("setting_key_pad");
  // conflicts() is compared by action name, so a cell turns red when its SeatAction string is in
  // the list. Without GlobalBindings the list is empty and the cells show a dash.
  std::vector<std::string> clashes = bindings ? bindings->conflicts() : std::vector<std::string>{};
  for (int row = 0; row < 5; ++row) {
    for (int seat = 0; seat < 4; ++seat) {
      std::string action = GlobalBindings::SeatAction(seat, row);
      auto* b = key_panel_->find_as<Button>(fmt::format("KeyTable/Key{}_{}", row, seat));
      auto* plate = key_panel_->find_as<ColorRect>(fmt::format("KeyTable/KeyPlate{}_{}", row, seat));
      if (!b || !plate) continue;
      bool clash = std::find(clashes.begin(), clashes.end(), action) != clashes.end();
      std::string cell;
      // The waiting cell shows its prompt in place of the old key. The default of no waiting cell
      // is -1 for both indices, which matches no cell here.
      if (seat == waiting_seat_ && row == waiting_row_) {
        cell = ui_->tr("setting_key_waiting");
      } else if (bindings) {
        std::string key = bindings->keyLabel(action);
        std::string pad = bindings->padLabel(action);
        cell = key;
        // With key "A", pad button "X" and the pad word "Pad", the cell reads "A  ·  Pad X". With
        // no key it reads "Pad X", because the separator is added only after a key.
        if (!pad.empty()) cell += (cell.empty() ? "" : "  ·  ") + pad_word + " " + pad;
      }
      b->set_text(cell.empty() ? "-" : cell);
      // A long pair (a key and a pad button) gets smaller letters instead of leaving its cell.
      int size = kKeyCellFontSize;
      // The search starts at 46 on every refill, so a shorter label gets its full size back. Cells
      // are 360 - 20 = 340 wide, so the text must fit into 292, and the size drops by 2 at a time
      // but not below 30. Until the fonts are ready the label keeps size 46.
      if (auto* fonts = context()->find<FontLibrary>(); fonts && fonts->ready())
        while (size > 30 && fonts->line_width(ui_->tr(b->text()), size) > b->size().x - 48.0) size -= 2;
      b->set_font_size(size);
      // Waiting wins over conflict, so a red cell turns yellow while it is listening for a new
      // key.
      plate->set_color(seat == waiting_seat_ && row == waiting_row_ ? Color::rgb8(255, 210, 63, 90)
                       : clash                                       ? kConflict
                                                                     : Color{1.0, 1.0, 1.0, 0.05});
    }
  }
  // The note follows the same priority: first the prompt of a waiting cell, then the warning about
  // shared keys, then the plain hint.
  if (waiting_seat_ >= 0)
    key_note_->set_key("setting_key_note_waiting");
  else if (!clashes.empty())
    key_note_->set_key("setting_key_note_conflict");
  else
    key_note_->set_key("setting_key_note");
  key_note_->set_color(!clashes.empty() && waiting_seat_ < 0 ? Color::rgb8(255, 150, 150) : Color::rgb8(200, 212, 240));
}

void Setting::on_key_cell_pressed(int seat, int row) {
  auto* input = context()->find<InputMap>();
  auto* bindings = context()->find<GlobalBindings>();
  // Just one capture runs at a time. A press on another cell while one is waiting is ignored, so
  // waiting_seat_ and waiting_row_ keep pointing at the cell that will get the key.
  if (!input || !bindings || input->capturing()) return;
  playClick();
  log("Setting on_key_cell_pressed, seat: {}, row: {}", seat + 1, row);
  waiting_seat_ = seat;
  waiting_row_ = row;
  // The callback runs later, so it holds the seat and row by value and looks the bindings up
  // again. An empty result leaves the old binding as it was. The waiting marks are cleared before
  // the refill, which would otherwise draw the prompt again.
  input->capture_next([this, seat, row](std::optional<InputMap::Binding> got) {
    waiting_seat_ = waiting_row_ = -1;
    if (got) {
      if (auto* b = context()->find<GlobalBindings>()) b->rebind(GlobalBindings::SeatAction(seat, row), *got);
    }
    if (key_panel_->visible()) fillKeyTable();
  });
  // Shows the waiting prompt in the chosen cell right away.
  fillKeyTable();
}

void Setting::on_reset_keys_button_pressed() {
  playClick();
  log("Setting on_reset_keys_button_pressed");
  // The capture is cancelled before the reset, so a key pressed afterwards cannot overwrite one of
  // the restored bindings.
  if (auto* input = context()->find<InputMap>()) input->cancel_capture();
  waiting_seat_ = waiting_row_ = -1;
  if (auto* bindings = context()->find<GlobalBindings>()) bindings->resetBindings();
  fillKeyTable();
}

void Setting::on_handling_changed(int seat, int index) {
  auto* choices = context()->find<GlobalChoices>();
  // The seat is used as an array index below, so anything outside the seats is turned away first.
  if (!choices || seat < 0 || seat >= kMaxMultiplayerNum) return;
  Handling h = index == 1 ? Handling::RESPONSIVE : Handling::CLASSIC;
  log("Setting on_handling_changed, seat: {}, handling: {}", seat + 1, handlingName(h));
  choices->handling[static_cast<size_t>(seat)] = h;
  choices->saveChoices();
  effect_player_->play(kChangeSound);
}

void Setting::on_friendly_fire_check_button_pressed() {
  playClick();
  auto* choices = context()->find<GlobalChoices>();
  if (!choices) return;
  // Reads the state the box has after the press. The choice is stored at once, so it is neither
  // undone by leaving without saving nor counted by hasUnsavedChanges.
  choices->friendly_fire = friendly_fire_box_->is_pressed();
  log("Setting on_friendly_fire_check_button_pressed, friendly_fire: {}", choices->friendly_fire);
  choices->saveChoices();
}

// Each step of the slider is applied and saved as it happens, with no part played by the save
// button.
void Setting::on_music_volume_changed(int value) {
  auto* volume = context()->find<GlobalVolume>();
  if (!volume) return;
  volume->music = value;
  volume->applyVolume();
  volume->saveVolume();
}

void Setting::on_effects_volume_changed(int value) {
  auto* volume = context()->find<GlobalVolume>();
  if (!volume) return;
  volume->effects = value;
  // Applied before the sound below is played, so that the sample is heard at the new volume.
  volume->applyVolume();
  volume->saveVolume();
  effect_player_->play(kChangeSound);  // a taste of the new loudness
}

// Makes a dialog of two layers: an outer control that covers the field, takes the input and holds
// the shade, and an inner panel with the question and answers. It returns the outer one, which
// callers show and hide, and hands the panel out separately because only the panel is scaled. The
// dialog comes back visible; _ready hides both. Node names repeat between the two dialogs, so a
// lookup has to go through the dialog's own name.
Control* Setting::buildQuestionDialog(Control& ui, const char* name, const char* question, const char* yes,
                                      const char* no, Control*& panel_out, Button*& yes_out, Button*& no_out) {
  auto* dialog = ui.add<Control>(name);
  dialog->set_rect({0.0, 0.0, Control::kFieldWidth, Control::kFieldHeight});
  dialog->set_modal(true);
  dialog->add<ColorRect>("Shade")->set_color(Color{0.0, 0.0, 0.0, 0.45});
  auto* panel = dialog->add<Panel>("DialogPanel");
  panel->set_rect(centredRect(kDialogSize));
  panel->set_color(kPaper);
  panel->set_border(kInk, 8.0);
  panel_out = panel;
  auto* q = addLabel(*panel, "Question", question, {60.0, 50.0, kDialogSize.x - 120.0, 260.0}, 62, kInk);
  q->set_wrap(true);
  yes_out = addButton(*panel, "YesButton", yes, {90.0, 350.0, 440.0, 120.0});
  no_out = addButton(*panel, "NoButton", no, {590.0, 350.0, 440.0, 120.0});
  return dialog;
}

void Setting::buildBackDialog(Control& ui) {
  back_dialog_ = buildQuestionDialog(ui, "BackDialog", "setting_back_question", "setting_back_yes",
                                     "setting_back_no", dialog_panel_, yes_button_, no_button_);
  // Closing the controls with keys shared (red) asks first; staying is the first answer.
  conflict_dialog_ = buildQuestionDialog(ui, "KeyConflictDialog", "setting_key_conflict_question",
                                         "setting_key_conflict_close", "setting_key_conflict_stay",
                                         conflict_panel_, conflict_close_button_, conflict_stay_button_);
}

// Shown again (from any scene): the screen's controls take the input, above any dialog underneath.
void Setting::_visibility_changed() {
  if (visible() && ui_) ui_->set_modal(true);
}

// --- Start-up and saving -------------------------------------------------------------------

void Setting::loadItems() {
  // Brings the stored record into effect: window mode, window size, language and controls. It ends
  // in applyItems, which uses the controls, so _ready must have run before it.
  log("Setting loadItems");
  Context* ctx = context();
  if (!ctx) return;
  auto* gs = ctx->find<GlobalSetting>();
  if (gs) current_setting = gs->setting;
  if (auto* window = ctx->find<Window>()) {
    window->set_fullscreen(current_setting.full_screen);
    if (!current_setting.full_screen) {
      // A size the player has chosen earlier wins over 960 by 540.
      Vec2 size = windowedSize({960.0, 540.0});
      window->set_windowed_size(static_cast<int>(size.x), static_cast<int>(size.y));
    }
  }
  log("window_fullscreen: {}", current_setting.full_screen);
  if (auto* tr = ctx->find<Translation>()) tr->set_locale(current_setting.language);
  applyItems();
}

// Drops unsaved edits by copying the live record over the working copy and redrawing the controls.
// The window and the locale are not touched, because unsaved edits have not reached them.
void Setting::reloadWorkingCopy() {
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  if (!gs) return;
  current_setting = gs->setting;
  applyItems();
}

void Setting::saveItems() {
  log("Setting saveItems");
  Context* ctx = context();
  if (!ctx) return;
  if (auto* gs = ctx->find<GlobalSetting>()) {
    // What this screen does not edit stays as the game set it meanwhile (the gamepad flag).
    current_setting.sync_fps = gs->setting.sync_fps;
    current_setting.gamepad = gs->setting.gamepad;
    // The whole record is replaced, so a field that this screen does not edit has to be copied
    // back from the live record above, or an old value would overwrite it.
    gs->setting = current_setting;
    gs->saveSetting();
  }
  if (auto* window = ctx->find<Window>()) {
    // A save that does not change the window mode leaves the window alone, so its current size is
    // kept.
    if (window->fullscreen() != current_setting.full_screen) {
      window->set_fullscreen(current_setting.full_screen);
      int dw = 0, dh = 0;
      window->display_size(dw, dh);
      // Sizes the window only when leaving full screen and when the display's width is known. For
      // a display 1920 wide the fallback is 1920 / 2 = 960 by 960 * 1440 / 2560 = 540, in whole
      // numbers.
      if (!current_setting.full_screen && dw > 0) {
        // The size the player gave the window, else half the screen's width in the field's
        // proportions.
        Vec2 size = windowedSize({static_cast<double>(dw / 2), static_cast<double>(dw / 2 * 1440 / 2560)});
        int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
        window->set_windowed_size(w, h);
        log("change to window size: {}x{}", w, h);
      }
    }
  }
  if (auto* tr = ctx->find<Translation>()) tr->set_locale(current_setting.language);
  if (auto* wf = ctx->find<GameWorkflow>()) {
    // Music that is already playing is left to run, so saving another option does not start the
    // tune again.
    if (!current_setting.music) {
      wf->stopMusic();
    } else if (!wf->isMusicPlaying()) {
      wf->playMusic();
    }
  }
}

// Compares just the four fields that are edited through the working copy. It compares values, so a
// switch pressed twice counts as unchanged. Without GlobalSetting there is nothing to compare and
// the answer is false, which lets the player leave without a question.
bool Setting::hasUnsavedChanges() const {
  auto* gs = context() ? context()->find<GlobalSetting>() : nullptr;
  if (!gs) return false;
  const SettingRecord& live = gs->setting;
  return live.full_screen != current_setting.full_screen || live.music != current_setting.music ||
         live.cutscene != current_setting.cutscene || live.language != current_setting.language;
}

void Setting::applyItems() {
  if (!full_screen_box_->disabled()) full_screen_box_->set_pressed_no_signal(current_setting.full_screen);
  music_box_->set_pressed_no_signal(current_setting.music);
  cutscene_box_->set_pressed_no_signal(current_setting.cutscene);
  // Any language other than LanguageEN selects index 0. applyLanguageIndex then writes the
  // matching entry back into current_setting, so the working copy ends up with a language from the
  // list.
  select_language_index = current_setting.language == LanguageEN ? 1 : 0;
  applyLanguageIndex();
}

void Setting::applyLanguageIndex() {
  // The order of language_choice_array is fixed by its users: index 0 must go with the Chinese
  // label and index 1 with LanguageEN. A further language needs a change both here and in
  // applyItems. The locale itself does not switch until saveItems.
  current_setting.language = language_choice_array[static_cast<size_t>(select_language_index)];
  language_label_->set_key(select_language_index == 0 ? "setting_language_zh" : "setting_language_en");
}

// --- Controls ------------------------------------------------------------------------------

void Setting::playClick() { effect_player_->play(kClickSound); }

void Setting::on_full_screen_check_box_pressed() {
  playClick();
  log("Setting on_full_screen_check_box_pressed, pressed: {}", full_screen_box_->is_pressed());
  // Only the working copy changes here; the window follows in saveItems. The music and cutscene
  // switches below work the same way.
  current_setting.full_screen = full_screen_box_->is_pressed();
}

void Setting::on_music_check_button_pressed() {
  playClick();
  log("Setting on_music_check_button_pressed, pressed: {}", music_box_->is_pressed());
  current_setting.music = music_box_->is_pressed();
}

void Setting::on_cutscene_check_button_pressed() {
  playClick();
  log("Setting on_cutscene_check_button_pressed, pressed: {}", cutscene_box_->is_pressed());
  current_setting.cutscene = cutscene_box_->is_pressed();
}

void Setting::on_language_left_button_pressed() {
  playClick();
  log("Setting on_language_left_button_pressed");
  int n = static_cast<int>(language_choice_array.size());
  // Stepping left from the first language wraps round to the last, as the right button wraps from
  // the last to the first.
  select_language_index = select_language_index <= 0 ? n - 1 : select_language_index - 1;
  applyLanguageIndex();
}

void Setting::on_language_right_button_pressed() {
  playClick();
  log("Setting on_language_right_button_pressed");
  select_language_index = (select_language_index + 1) % static_cast<int>(language_choice_array.size());
  applyLanguageIndex();
}

void Setting::on_key_button_pressed() {
  playClick();
  log("Setting on_key_button_pressed");
  // Filled before the panel appears, so it opens with the current bindings; the first call also
  // creates the grid that popIn then shows.
  fillKeyTable();
  popIn(key_panel_, key_panel_, kKeyPanelSize, close_button_);
}

// Shows `shown` and grows `panel` from half to full size in 0.2 seconds. The key panel passes
// itself for both; a dialog passes its outer control and its inner panel, so the shade does not
// grow along. The half size is set before show(), so the panel is not seen at full size first.
// `focus` is the button that a confirm press would then hit.
void Setting::popIn(Control* shown, Control* panel, Vec2 size, Button* focus) {
  Rect home = centredRect(size);
  scaleAbout(panel, home, 0.5);
  shown->show();
  tween_->interpolate([panel, home](double k) { scaleAbout(panel, home, k); }, 0.5, 1.0, 0.2, Trans::kCubic,
                      Ease::kInOut);
  focus->grab_focus();
}

void Setting::on_close_button_pressed() {
  playClick();
  log("Setting on_close_button_pressed");
  auto* bindings = context()->find<GlobalBindings>();
  // Shared keys bring up the question instead of closing, with the focus on staying. Nothing is
  // closed until one of the two answers is given.
  if (bindings && !bindings->conflicts().empty() && !conflict_dialog_->visible()) {
    log("Setting on_close_button_pressed, keys are shared: asks first");
    popIn(conflict_dialog_, conflict_panel_, kDialogSize, conflict_stay_button_);
    return;
  }
  run(closeKeyPanel());
}

void Setting::on_conflict_close_button_pressed() {
  playClick();
  log("Setting on_conflict_close_button_pressed");
  conflict_dialog_->hide();
  // Calls closeKeyPanel directly and not through on_close_button_pressed, which would find the
  // same conflicts and ask again. The shared keys stay bound.
  run(closeKeyPanel());
}

void Setting::on_conflict_stay_button_pressed() {
  playClick();
  log("Setting on_conflict_stay_button_pressed");
  conflict_dialog_->hide();
  // Back to the first red cell, to change it.
  auto* bindings = context()->find<GlobalBindings>();
  // The list is fetched afresh and the grid searched row by row, seats from left to right, so the
  // focus lands on the topmost shared cell. If none is found, the focus goes to the close button.
  std::vector<std::string> clashes = bindings ? bindings->conflicts() : std::vector<std::string>{};
  for (int row = 0; row < 5; ++row)
    for (int seat = 0; seat < 4; ++seat)
      if (std::find(clashes.begin(), clashes.end(), GlobalBindings::SeatAction(seat, row)) != clashes.end())
        if (auto* cell = key_panel_->find_as<Button>(fmt::format("KeyTable/Key{}_{}", row, seat))) {
          cell->grab_focus();
          return;
        }
  close_button_->grab_focus();
}

Task Setting::closeKeyPanel() {
  // Ends a capture that is still waiting, so that no key pressed after closing is bound to a cell.
  if (auto* input = context()->find<InputMap>()) input->cancel_capture();
  waiting_seat_ = waiting_row_ = -1;
  Rect home = centredRect(kKeyPanelSize);
  tween_->interpolate([this, home](double k) { scaleAbout(key_panel_, home, k); }, 1.0, 0.8, 0.1,
                      Trans::kCubic, Ease::kInOut);
  // The wait equals the length of the shrinking animation, so the panel is hidden just as that
  // ends. Its full size is restored only once it is out of sight.
  co_await wait_always(0.1);
  key_panel_->hide();
  scaleAbout(key_panel_, home, 1.0);
  back_button_->grab_focus();
}

void Setting::connectWindow(Window* window) {
  if (!window) return;
  window->fullscreen_toggle_requested.connect(this, [this] { on_full_screen_key_pressed(); });
  // Sizes picked by the player are kept in GlobalWindow, where windowedSize finds them when the
  // game next leaves full screen.
  window->windowed_size_chosen.connect(this, [this](int w, int h) {
    if (auto* kept = context() ? context()->find<GlobalWindow>() : nullptr) kept->chooseSize(w, h);
  });
}

// Gives the size the player has chosen for the window, or `otherwise` when there is none, so each
// caller supplies its own default.
Vec2 Setting::windowedSize(Vec2 otherwise) const {
  auto* kept = context() ? context()->find<GlobalWindow>() : nullptr;
  if (!kept || !kept->chosen()) return otherwise;
  return {static_cast<double>(kept->width), static_cast<double>(kept->height)};
}

void Setting::on_full_screen_key_pressed() {
  Context* ctx = context();
  auto* gs = ctx ? ctx->find<GlobalSetting>() : nullptr;
  if (!gs) return;
  if (auto* util = ctx->find<GlobalUtil>(); util && util->isMobile()) return;
  // The new state is the opposite of the live record, not of the working copy, so an unsaved press
  // on the box does not affect what the key does.
  bool on = !gs->setting.full_screen;
  log("Setting on_full_screen_key_pressed, full_screen: {}", on);
  gs->setting.full_screen = on;
  gs->saveSetting();
  // The working copy and the box follow the saved value. Otherwise hasUnsavedChanges would report
  // a difference, and the next save would undo the key. Other unsaved edits are left as they are.
  current_setting.full_screen = on;
  full_screen_box_->set_pressed_no_signal(on);
  if (auto* window = ctx->find<Window>(); window && window->fullscreen() != on) {
    window->set_fullscreen(on);
    if (!on) {
      Vec2 size = windowedSize({960.0, 540.0});
      window->set_windowed_size(static_cast<int>(size.x), static_cast<int>(size.y));
    }
  }
}

void Setting::on_save_button_pressed() {
  playClick();
  log("Setting on_save_button_pressed");
  saveItems();
}

void Setting::on_back_button_pressed() {
  playClick();
  log("Setting on_back_button_pressed");
  // With nothing to save the overlay closes at once; otherwise the player is asked, with the focus
  // on the answer that leaves without saving.
  if (!hasUnsavedChanges()) {
    leave();
    return;
  }
  popIn(back_dialog_, dialog_panel_, kDialogSize, no_button_);
}

void Setting::on_yes_button_pressed() {
  playClick();
  log("Setting on_yes_button_pressed");
  // Saved before the closing animation starts, so hasUnsavedChanges is already false when leave
  // runs.
  saveItems();
  run(closeBackDialog(true));
}

void Setting::on_no_button_pressed() {
  playClick();
  log("Setting on_no_button_pressed");
  run(closeBackDialog(false));
}

// Shrinks the dialog, hides it and leaves the settings; both answers end here. `saved` affects
// only the timing: without a save there is a further pause of 0.1 seconds after the animation. The
// full size is restored after hiding, so the change is not seen.
Task Setting::closeBackDialog(bool saved) {
  Rect home = centredRect(kDialogSize);
  Tween::Id id = tween_->interpolate([this, home](double k) { scaleAbout(dialog_panel_, home, k); }, 1.0, 0.8,
                                     0.1, Trans::kCubic, Ease::kInOut);
  co_await tween_->finished(id);
  if (!saved) co_await wait_always(0.1);
  back_dialog_->hide();
  scaleAbout(dialog_panel_, home, 1.0);
  leave();
}

void Setting::leave() {
  auto* wf = context() ? context()->find<GameWorkflow>() : nullptr;
  if (!wf) return;
  // A request during a transition is dropped and not queued, so the player has to press back
  // again.
  if (auto* t = context()->find<SceneTransition>(); t && t->is_running()) {
    log("Setting leave, ignored: a transition is running");
    return;
  }
  // Asks for the scene that is already current, so the game returns to where the settings were
  // opened. The overlay is not hidden here: SceneTransition::transition does that while the mask
  // covers the screen.
  wf->transferScene(wf->cur_game_scene, true);
}

// --- Per frame -----------------------------------------------------------------------------

void Setting::_process(double) {
  // The node still gets its frames while hidden, so without this test the direction and cancel
  // keys would act on an overlay nobody sees.
  if (!visible()) return;
  auto* input = context()->find<InputMap>();
  if (!input) return;
  using namespace actions;
  for (std::string_view a : {kUiLeft, kUiRight, kUiUp, kUiDown}) {
    if (input->is_action_just_pressed(a)) {
      effect_player_->play(kChangeSound);
      // One sound is enough for a frame in which two directions are pressed together.
      break;
    }
  }
  if (!input->is_action_just_pressed(kUiCancel)) return;
  auto* t = context()->find<SceneTransition>();
  // Cancel is ignored while the overlay fades in or out, so it cannot open a dialog under the
  // mask.
  if (t && t->is_running()) return;
  // Escape and the gamepad's back button: stay with the shared keys, close the key panel, or go
  // back (which may ask).
  if (conflict_dialog_->visible()) {
    // The topmost layer is tested first. Each case presses the real button, so sounds, conflict
    // checks and questions run as they would for a click. While the back dialog is open, cancel
    // does nothing and the player has to pick an answer.
    conflict_stay_button_->press();
  } else if (key_panel_->visible()) {
    close_button_->press();
  } else if (!back_dialog_->visible()) {
    back_button_->press();
  }
}

}  // namespace zk
