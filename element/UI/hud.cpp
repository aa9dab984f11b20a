/*
 * Builds an in-level overlay from engine nodes on a 2560 x 1440 layout and keeps pointers to the
 * parts, so later calls can change texts, pictures, places and visibility. The constructor runs
 * all the builders, and the other methods rely on that by using those pointers mostly unchecked.
 * Indicators and completion summaries sit in four-entry arrays indexed by the player type's
 * integer value. The two layout methods for the completion dialog work from what is visible at the
 * time, so they must run again after a part is shown or hidden. Each frame _process turns cancel
 * and pause keys into presses on dialog buttons, guarded by a flag remembered from the previous
 * frame.
 */
#include "element/UI/hud.h"

#include <cmath>

#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/texture_button.h"
#include "global/global_bindings.h"
#include "global/scene_transition.h"
#include "global/setting.h"

namespace zk {

namespace {

constexpr Color kDarkText = Color::rgb8(0x3a, 0x28, 0x33);
constexpr Color kLightText = Color::rgb8(0xff, 0xe0, 0x4a);
constexpr Color kPaper = Color::rgb8(0xff, 0xfa, 0xf0);
// Half of the 2560 x 1440 layout. Dialog pivots and the clue medal sit here, so their children use
// coordinates measured from the middle of the screen.
constexpr Vec2 kCentre{1280.0, 720.0};

// Top-left corners of the four indicators: two on each side of the pause button.
constexpr std::array<Vec2, 4> kIndicatorPlaces{
    Vec2{30.0, 24.0}, Vec2{480.0, 24.0}, Vec2{1660.0, 24.0}, Vec2{2110.0, 24.0}};

// The box is in the parent's own coordinates. Text is centred vertically in it, so the box height
// decides where a single line stands.
Label* make_label(Node& parent, const std::string& name, Rect box, int size, Color color,
                  Label::Align align = Label::Align::kCenter) {
  auto* l = parent.add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  l->set_align(align);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

// The rect is relative to the parent. Buttons must be focusable because the dialogs are driven by
// keys as well as by pointer, and _process and on_setting_hide move the focus with grab_focus().
Button* make_button(Node& parent, const std::string& name, const std::string& key, Rect r) {
  auto* b = parent.add<Button>(name, key);
  b->set_rect(r);
  b->set_focusable(true);
  b->set_font_size(52);
  return b;
}

// A modal dialog over a dimmed screen, with a "Panel" pivot at the centre that grows and shrinks.
Control* make_dialog(Node& parent, const std::string& name, Node2D*& panel, double dim) {
  // Returns the dialog root hidden and hands the pivot back through `panel`. Content belongs on
  // the pivot, not on the root: a plate at x -460 with width 920 then covers 820 to 1740 on
  // screen, and scaling the pivot keeps it centred.
  auto* d = parent.add<Control>(name);
  d->set_rect({0.0, 0.0, 2560.0, 1440.0});
  d->set_modal(true);
  auto* shade = d->add<ColorRect>("Shade");
  shade->set_color({0.0, 0.0, 0.0, dim});
  panel = d->add<Node2D>("Panel");
  panel->set_position(kCentre);
  d->hide();
  return d;
}

}  // namespace

HUD::HUD() : CanvasLayer("HUD", kLayer) {
  // _process answers the keys of the pause dialog, so this layer has to go on being processed
  // while the game is paused.
  set_pause_mode(PauseMode::kAlways);
  effect_player_ = add<SoundPlayer>("EffectPlayer");
  button_change_player_ = add<SoundPlayer>("ButtonChangePlayer");
  buildIndicators();
  buildTouchControls();
  buildNotices();
  buildCompleteDialog();
  buildRankPanel();
  buildPauseDialogs();
}

void HUD::buildIndicators() {
  for (int i = 0; i < 4; ++i) {
    // The loop index doubles as the PlayerType value, here and in indicator(), so a type passed to
    // the indicator methods must convert to 0..3. Node names count from 1.
    Indicator& ind = indicators_[static_cast<size_t>(i)];
    ind.root = add<Node2D>(fmt::format("PlayerIndicator{}", i + 1));
    ind.root->set_position(kIndicatorPlaces[static_cast<size_t>(i)]);
    ind.picture = ind.root->add<Sprite>("Picture", indicatorPicture(static_cast<PlayerType>(i), false));
    ind.picture->set_centered(false);
    ind.avatar = ind.root->add<Sprite>("Avator", avatarPicture(CharacterType::BEAR));
    ind.avatar->set_position({96.0, 70.0});
    ind.avatar->set_size({100.0, 100.0});
    ind.lives = make_label(*ind.root, "Lives", {160.0, 14.0, 190.0, 56.0}, 50, kDarkText,
                           Label::Align::kRight);
    ind.lives->set_outline(kPaper, 4);
    // The score sits right of the seat's dots, in the room up to the panel's rounded end.
    ind.score = ind.root->add<Node2D>("Score");
    // The pivot goes to the middle of kScoreBox, 236 + 84 = 320 and 66 + 30 = 96, and the text box
    // is shifted back by half its size. The text still fills kScoreBox, but pulseScore scales it
    // about its centre rather than a corner.
    ind.score->set_position({kScoreBox.x + kScoreBox.w * 0.5, kScoreBox.y + kScoreBox.h * 0.5});
    ind.score_text = make_label(*ind.score, "Text", {-kScoreBox.w * 0.5, -kScoreBox.h * 0.5, kScoreBox.w, kScoreBox.h},
                                kScoreFontSize, kDarkText);
    ind.score_text->set_outline(kPaper, 4);
    ind.score_tween = ind.score->add<Tween>("Tween");
    // This row may hold nothing but throwable icons: its child count serves both as the number of
    // icons and as the place of the next one. That is why the empty slot and its tween hang on the
    // root instead.
    ind.throwables = ind.root->add<Node2D>("Throwables");
    ind.throwables->set_position({150.0, kIndicatorSize.y + 8.0});
    ind.empty_slot = ind.root->add<Sprite>("EmptySlot", "ui/hud/throwable_empty.svg");
    ind.empty_slot->set_centered(false);
    ind.empty_slot->set_size({kThrowableIconSize, kThrowableIconSize});
    ind.empty_slot->set_position(ind.throwables->position());
    ind.empty_slot->hide();
    // Separate from the score tween, because shakeEmptySlot clears all of this tween's work and
    // would otherwise cut off a running score pulse.
    ind.empty_tween = ind.root->add<Tween>("EmptyTween");
    ind.root->hide();
  }
}

void HUD::buildTouchControls() {
  joystick_ = add<Node2D>("Virtual joystick");
  joystick_->set_position({260.0, 1180.0});
  auto* stick = joystick_->add<Sprite>("Picture", "ui/hint/touch_move.svg");
  stick->set_size({360.0, 260.0});
  // Makes one hidden 220 x 160 touch button with `at` as its top-left corner. The focus ring is
  // off since these are meant for fingers, not for focus navigation.
  auto touch = [this](const std::string& name, const std::string& picture, Vec2 at) {
    auto* b = add<TextureButton>(name);
    b->set_texture(BaseButton::DrawState::kNormal, picture);
    b->set_rect({at.x, at.y, 220.0, 160.0});
    b->set_focus_ring(false);
    b->hide();
    return b;
  };
  fly_touch_ = touch("FlyTouchButton", "ui/hint/touch_fly.svg", {2300.0, 1000.0});
  throw_touch_ = touch("ThrowTouchButton", "ui/hint/touch_throw.svg", {2050.0, 1200.0});
  borrow_touch_ = touch("BorrowTouchButton", "ui/hint/touch_borrow.svg", {2300.0, 1220.0});
  joystick_->hide();

  // The life boost answers a quiet corner under the pause button: no picture, no hint.
  magic_button_ = add<TextureButton>("MagicButton");
  // Centred on x = 1280 like the pause button above it. Unlike the other touch controls it is not
  // hidden here, so it takes presses from the start.
  magic_button_->set_rect({1180.0, 190.0, 200.0, 90.0});
  magic_button_->set_focus_ring(false);

  pause_button_ = add<TextureButton>("PauseButton");
  pause_button_->set_rect({1226.0, 34.0, 108.0, 108.0});
  pause_button_->set_focus_ring(false);
  // A paper plate with two bars; it sinks when pressed and wears a yellow rim when focused.
  pause_button_->set_texture(BaseButton::DrawState::kNormal, "ui/hud/pause_button.svg");
  pause_button_->set_texture(BaseButton::DrawState::kPressed, "ui/hud/pause_button_pressed.svg");
  pause_button_->set_texture(BaseButton::DrawState::kHover, "ui/hud/pause_button_focus.svg");
  pause_button_->set_texture(BaseButton::DrawState::kFocused, "ui/hud/pause_button_focus.svg");
  pause_button_->hide();
}

void HUD::setControlHintPicture(const std::string& icon, int seat, bool tag_seat) {
  // Clear the caps and the seat tag first. Each early return below then leaves a plain picture,
  // with no key text left over from the previous hint.
  for (Label* l : {control_hint_keys_[0], control_hint_keys_[1], control_hint_seat_}) {
    l->set_text("");
    l->hide();
  }
  // Show the icon as given before trying to resolve it. It is the fallback: only a control whose
  // binding is found replaces it with a blank cap.
  control_hint_icon_->set_picture(icon);
  auto* bindings = context() ? context()->find<GlobalBindings>() : nullptr;
  const std::string keyboard = "ui/hint/keyboard_", pad = "ui/hint/gamepad_";
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  bool on_keys = icon.rfind(keyboard, 0) == 0;
  bool on_pad = icon.rfind(pad, 0) == 0;
  if (!bindings || (!on_keys && !on_pad) || seat < 0 || seat > 3 || icon.size() < 5) return;
  // Cuts the control's name out of the path: "ui/hint/keyboard_fly.svg" loses its prefix to give
  // "fly.svg", then its last four characters to give "fly".
  std::string family = icon.substr((on_keys ? keyboard : pad).size());
  family = family.substr(0, family.size() - 4);  // ".svg"
  const auto& acts = actions::kSeatActions[static_cast<size_t>(seat)];
  // Any other name, "move" included, leaves the action empty. Walking is handled by its own branch
  // because it needs two keys, and for a gamepad the "move" picture stays as it is.
  std::string_view action = family == "fly" ? acts.fly : family == "throw" ? acts.throw_ : family == "borrow" ? acts.borrow : "";
  auto put = [](Label* l, std::string text, Vec2 centre, Vec2 size) {
    l->set_text(std::move(text));
    l->set_position(centre - size * 0.5);
    l->set_size(size);
    // The size counts bytes, not letters. "Space" has 5 and gets the smaller font, while an arrow
    // takes 3 bytes in UTF-8 and keeps the large one.
    l->set_font_size(l->text().size() > 4 ? 34 : 46);
    l->show();
  };
  // The icon's picture is 220 x 160 with its centre at the sprite's place.
  Vec2 origin = control_hint_icon_->position() - Vec2{110.0, 80.0};
  if (family == "move" && on_keys) {
    std::string left = bindings->keyLabel(acts.move_left), right = bindings->keyLabel(acts.move_right);
    // Both directions must be bound, since a pair of caps with one blank would mislead. Otherwise
    // the plain icon set above remains.
    if (left.empty() || right.empty()) return;
    if (left == "Left") left = "←";
    if (right == "Right") right = "→";
    control_hint_icon_->set_picture("ui/hint/keyboard_key_pair.svg");
    // The icon's centre is at (150, 100), so the origin is (40, 20) and the two caps are centred
    // at x = 100 and x = 200. With texts 92 wide that leaves 8 between them.
    put(control_hint_keys_[0], left, origin + Vec2{60.0, 80.0}, {92.0, 80.0});
    put(control_hint_keys_[1], right, origin + Vec2{160.0, 80.0}, {92.0, 80.0});
  } else if (!action.empty()) {
    // The icon's device first; a seat that has nothing bound there shows the other one.
    std::string key = bindings->keyLabel(action), face = bindings->padLabel(action);
    // Decides whether the keyboard cap is drawn. A keyboard icon with no key bound gives false and
    // falls to the gamepad button; a gamepad icon with no button bound gives true and takes the
    // key. With neither bound, the last branch returns and the original icon stays.
    bool keys = on_keys ? !key.empty() : face.empty();
    if (keys && !key.empty()) {
      control_hint_icon_->set_picture("ui/hint/keyboard_key.svg");
      put(control_hint_keys_[0], key, origin + Vec2{110.0, 81.0}, {160.0, 90.0});
    } else if (!face.empty()) {
      control_hint_icon_->set_picture("ui/hint/gamepad_button.svg");
      put(control_hint_keys_[0], face, origin + Vec2{110.0, 80.0}, {76.0, 76.0});
    } else {
      return;
    }
  } else {
    return;
  }
  if (tag_seat) {
    // Seats count from 0 but are shown from 1, so seat 0 reads "1P". Reached only when a cap was
    // drawn; a plain picture gets no tag.
    control_hint_seat_->set_text(fmt::format("{}P", seat + 1));
    control_hint_seat_->show();
  }
}

double HUD::layoutControlHint(bool with_icon) {
  // With a key picture the words start at 280 and have 1680 - 280 - 56 = 1344 to fit in; without
  // one they start at 56 and have 1568.
  double left = with_icon ? kHintIconRoom : kHintPadding;
  Label* words = control_hint_label_;
  // One line when it fits the widest banner, else wrapped in it; the plate follows the words.
  words->set_wrap(false);
  // Measured with wrapping switched off just above, so this is the width of the whole text on a
  // single line and does not depend on the label's earlier size.
  double one_line = words->text_size().x;
  double room = kHintMaxWidth - left - kHintPadding;
  double width = kHintMaxWidth;
  // With an icon, words 1000 wide give a plate of 280 + 1000 + 56 = 1336. Very short words stop at
  // half the standard width, 620. Empty text, or text too long for the room, keeps the full 1680.
  if (one_line > 0.0 && one_line <= room) width = std::max(kControlHintSize.x * 0.5, left + one_line + kHintPadding);
  words->set_wrap(one_line > room);
  words->set_position({left, 0.0});
  words->set_size({width - left - kHintPadding, kControlHintSize.y});
  // Looked up by the name given in buildNotices, so the two must agree. Only the plate and the
  // words are resized; the banner's own x stays put, and the returned width lets the caller centre
  // it again.
  control_hint_->find_as<Control>("Plate")->set_size({width, kControlHintSize.y});
  return width;
}

std::string HUD::controlHintKeys() const {
  // Joins the visible caps with a space, so a walking hint on the arrow keys reads "← →". Hidden
  // caps are skipped, which gives an empty string for a plain picture.
  std::string out;
  for (Label* l : control_hint_keys_)
    if (l->visible()) out += (out.empty() ? "" : " ") + l->text();
  return out;
}

void HUD::buildNotices() {
  control_hint_ = add<Node2D>("ControlHint");
  // x is 1280 - 620 = 660, which centres a plate of the standard width. layoutControlHint may
  // choose another width without moving this.
  control_hint_->set_position({kCentre.x - kControlHintSize.x * 0.5, 1030.0});
  // A paper plate keeps the words readable over any scenery and the actors flying past.
  auto* plate = control_hint_->add<Panel>("Plate");
  plate->set_rect({0.0, 0.0, kControlHintSize.x, kControlHintSize.y});
  plate->set_color(Color::rgb8(0xff, 0xfa, 0xf0, 235));
  plate->set_border(kDarkText, 6.0);
  plate->set_mouse_filter(Control::MouseFilter::kIgnore);
  control_hint_icon_ = control_hint_->add<Sprite>("Icon");
  // setControlHintPicture derives the places of the key caps from this position, so moving the
  // icon moves them too on the next call.
  control_hint_icon_->set_position({150.0, kControlHintSize.y * 0.5});
  control_hint_icon_->set_size({0.0, 0.0});
  // The bound keys, written on blank caps: one, or two for walking.
  control_hint_keys_[0] = make_label(*control_hint_, "Key", {70.0, 56.0, 160.0, 90.0}, 44, kDarkText);
  control_hint_keys_[1] = make_label(*control_hint_, "Key2", {150.0, 60.0, 92.0, 80.0}, 40, kDarkText);
  control_hint_seat_ = make_label(*control_hint_, "Seat", {24.0, 16.0, 90.0, 48.0}, 40, kDarkText, Label::Align::kLeft);
  for (Label* l : {control_hint_keys_[0], control_hint_keys_[1], control_hint_seat_}) l->hide();
  control_hint_label_ = make_label(*control_hint_, "Label", {kHintIconRoom, 0.0, kControlHintSize.x - kHintIconRoom -
                                                                                  kHintPadding,
                                                             kControlHintSize.y},
                                   60, kDarkText, Label::Align::kLeft);
  control_hint_label_->set_wrap(true);
  control_hint_->hide();

  unlock_notice_ = add<Node2D>("UnlockNotice");
  // Starts exactly at the right edge, so even when shown it is off screen until moved left. At x =
  // 1800 its 760-wide plate would be fully in view.
  unlock_notice_->set_position({2560.0, 420.0});
  auto* up = unlock_notice_->add<ColorRect>("Plate");
  up->set_size({760.0, 220.0});
  up->set_color(Color::rgb8(0x3a, 0x28, 0x33, 220));
  unlock_picture_ = unlock_notice_->add<Sprite>("Picture");
  unlock_picture_->set_position({110.0, 110.0});
  unlock_picture_->set_size({180.0, 180.0});
  unlock_label_ = make_label(*unlock_notice_, "Label", {220.0, 10.0, 520.0, 200.0}, 50, kPaper,
                             Label::Align::kLeft);
  unlock_label_->set_wrap(true);
  unlock_notice_->hide();

  clue_medal_ = add<Node2D>("ClueMedal");
  clue_medal_->set_position(kCentre);
  auto* shade = clue_medal_->add<ColorRect>("Shade");
  // The medal node is at the screen's centre, so the shade is moved back by the same amount to
  // begin at the top-left corner.
  shade->set_position({-kCentre.x, -kCentre.y});
  shade->set_color({0.0, 0.0, 0.0, 0.45});
  clue_medal_sprite_ = clue_medal_->add<AnimatedSprite>("Medal");
  clue_medal_sprite_->set_frames_path("ui/clue/clue.frames.json");
  clue_medal_sprite_->set_position({0.0, -120.0});
  // A child of the medal sprite rather than its sibling, so it follows when the medal is moved or
  // scaled.
  clue_medal_shine_ = clue_medal_sprite_->add<AnimatedSprite>("Shine");
  clue_medal_shine_->set_frames_path("ui/clue/clue.frames.json");
  clue_medal_label_ = make_label(*clue_medal_, "Label", {-900.0, 170.0, 1800.0, 160.0}, 56, kPaper);
  clue_medal_label_->set_outline(kDarkText, 6);
  clue_medal_label_->set_wrap(true);
  clue_medal_button_ = make_button(*clue_medal_, "Button", "clue_medal_ok", {-200.0, 360.0, 400.0, 110.0});
  clue_medal_->hide();

  endless_timer_ = add<Node2D>("EndlessTimer");
  endless_timer_->set_position({kCentre.x - 300.0, 180.0});
  endless_timer_label_ = make_label(*endless_timer_, "Label", {0.0, 0.0, 600.0, 80.0}, 60, kLightText);
  endless_timer_label_->set_outline(kDarkText, 6);
  endless_timer_->hide();

  save_mark_ = add<Sprite>("SaveMark", "ui/hud/save_mark.svg");
  save_mark_->set_position({2480.0, 1360.0});
  save_mark_->hide();
}

void HUD::buildPauseDialogs() {
  pause_dialog_ = make_dialog(*this, "PauseDialog", pause_panel_, 0.5);
  auto* plate = pause_panel_->add<Panel>("Plate");
  plate->set_rect({-460.0, -400.0, 920.0, 800.0});
  plate->set_color(kPaper);
  plate->set_border(kDarkText, 8.0);
  make_label(*pause_panel_, "Title", {-400.0, -370.0, 800.0, 100.0}, 72, kDarkText)->set_key("pause_title");
  // Four buttons, 120 high and 150 apart, leave gaps of 30. The last ends at y = 330, inside the
  // plate's lower edge at 400.
  pause_continue_ = make_button(*pause_panel_, "ContinueButton", "pause_continue", {-300.0, -240.0, 600.0, 120.0});
  pause_replay_ = make_button(*pause_panel_, "ReplayButton", "pause_replay", {-300.0, -90.0, 600.0, 120.0});
  pause_setting_ = make_button(*pause_panel_, "SettingButton", "pause_setting", {-300.0, 60.0, 600.0, 120.0});
  pause_home_ = make_button(*pause_panel_, "HomeButton", "pause_home", {-300.0, 210.0, 600.0, 120.0});

  // This dialog can stand over the open pause dialog, as the order of checks in _process allows,
  // and its dimming is the lighter of the two since both shades then add up.
  confirm_dialog_ = make_dialog(*this, "ConfirmDialog", confirm_panel_, 0.35);
  auto* cplate = confirm_panel_->add<Panel>("Plate");
  cplate->set_rect({-520.0, -260.0, 1040.0, 520.0});
  cplate->set_color(kPaper);
  cplate->set_border(kDarkText, 8.0);
  auto* q = make_label(*confirm_panel_, "Label", {-460.0, -220.0, 920.0, 240.0}, 60, kDarkText);
  q->set_wrap(true);
  q->set_key("confirm_leave");
  confirm_yes_ = make_button(*confirm_panel_, "YesButton", "confirm_yes", {-440.0, 80.0, 400.0, 120.0});
  confirm_no_ = make_button(*confirm_panel_, "NoButton", "confirm_no", {40.0, 80.0, 400.0, 120.0});
}

void HUD::buildCompleteDialog() {
  complete_dialog_ = make_dialog(*this, "CompleteDialog", complete_panel_, 0.45);
  // The panel pictures are 1400 x 900 with their ribbon along the top edge.
  complete_picture_ = complete_panel_->add<Sprite>("Picture", "ui/panel/success.svg");
  complete_label_ = make_label(*complete_panel_, "CompleteLabel", {-600.0, -418.0, 1200.0, 92.0}, 70, kDarkText);
  complete_label_->set_outline(kPaper, 6);
  // The title sits on a plate of its own, clear of the pictures' decorations.
  auto* title_plate = complete_panel_->add<Panel>("LevelPlate");
  title_plate->set_rect({-430.0, -208.0, 860.0, 76.0});
  title_plate->set_color(kPaper);
  title_plate->set_border(Color::rgb8(0x3a, 0x28, 0x33, 90), 3.0);
  level_label_ = make_label(*complete_panel_, "LevelLabel", {-420.0, -208.0, 840.0, 76.0}, 48, kDarkText);
  for (int i = 0; i < 4; ++i) {
    PlayerSummary& s = summaries_[static_cast<size_t>(i)];
    // The row centres fall at x = -366, -122, 122 and 366: one step is 220 + 24 = 244. These
    // places suit all four seats; layoutPlayerSummaries closes the gaps when fewer are shown.
    s.root = complete_panel_->add<Node2D>(fmt::format("PlayerSummary{}", i + 1));
    // Four frames side by side, one slot per seat; each pivots about its centre when it pops in.
    s.root->set_position({-kSummaryGap * 1.5 - kSummarySize.x * 1.5 + i * (kSummarySize.x + kSummaryGap),
                          -110.0 + kSummarySize.y * 0.5});
    s.frame = s.root->add<Sprite>("Frame", summaryPicture(static_cast<PlayerType>(i)));
    s.frame->set_centered(false);
    s.frame->set_size(kSummarySize);
    // Shifted by half its size so that the root marks the middle of the card. Pop-in scaling and
    // layoutPlayerSummaries both count on that.
    s.frame->set_position({-kSummarySize.x * 0.5, -kSummarySize.y * 0.5});
    s.avatar = s.frame->add<Sprite>("Avatar", avatarPicture(CharacterType::BEAR));
    s.avatar->set_position({kSummarySize.x * 0.5, 108.0});  // below the seat band
    s.avatar->set_size({128.0, 128.0});
    // The frame's two slots carry a star (score) and a heart (lives) at their left end.
    s.score = make_label(*s.frame, "ScoreLabel", {34.0, 176.0, 176.0, 44.0}, 42, kDarkText);
    s.lives = make_label(*s.frame, "LivesLabel", {34.0, 226.0, 176.0, 42.0}, 40, kDarkText);
    // The seat it reports on, in its colour band between the suit and the dots.
    make_label(*s.frame, "SeatLabel", {60.0, 10.0, 100.0, 46.0}, 32, kDarkText)->set_text(fmt::format("{}P", i + 1));
    s.root->hide();
  }
  rank_label_ = make_label(*complete_panel_, "RankLabel", {-600.0, 186.0, 1200.0, 52.0}, 44, kDarkText);
  // A ribbon and star burst beside the time, shown for a new best (the level moves it along to
  // the end of the text); centred on the line and no taller than it and a little, so it stays
  // clear of the cards above and the buttons below.
  new_badge_ = rank_label_->add<Sprite>("NewBadge", "ui/hud/new_record_badge.svg");
  new_badge_->set_position({1010.0, 26.0});
  new_badge_->set_size({120.0, 60.0});
  rank_label_->hide();
  new_badge_->hide();
  // One row of buttons along the foot of the panel (laid out when the dialog opens).
  complete_home_ = make_button(*complete_panel_, "HomeButton", "complete_home", {});
  complete_replay_ = make_button(*complete_panel_, "ReplayButton", "complete_replay", {});
  reborn_button_ = make_button(*complete_panel_, "RebornButton", "complete_reborn", {});
  rank_button_ = make_button(*complete_panel_, "RankButton", "complete_rank", {});
  next_button_ = make_button(*complete_panel_, "NextButton", "complete_next", {});
  // Hidden before the layout call below so that they take no room in the row. Whoever shows one
  // later must call layoutCompleteButtons again.
  reborn_button_->hide();
  rank_button_->hide();
  layoutCompleteButtons();
}

void HUD::layoutCompleteButtons() {
  constexpr double kWidth = 290.0, kHeight = 104.0, kGap = 30.0, kTop = 252.0;
  std::vector<Button*> row;
  // The order of this list is the order on screen, from left to right.
  for (Button* b : {complete_home_, complete_replay_, reborn_button_, rank_button_, next_button_})
    if (b->visible()) row.push_back(b);
  // Three visible buttons need 3 * 290 + 2 * 30 = 930, so the row starts at x = -465 and steps by
  // 320. The empty case is tested because size() is unsigned and 0 - 1 would wrap to a huge
  // number.
  double total = static_cast<double>(row.size()) * kWidth +
                 static_cast<double>(row.empty() ? 0 : row.size() - 1) * kGap;
  double x = -total * 0.5;
  for (Button* b : row) {
    b->set_rect({x, kTop, kWidth, kHeight});
    x += kWidth + kGap;
  }
}

void HUD::layoutPlayerSummaries() {
  std::vector<Node2D*> shown;
  // Collected in seat order, so the remaining cards keep their order when a seat is left out.
  for (PlayerSummary& s : summaries_)
    if (s.root->visible()) shown.push_back(s.root);
  double step = kSummarySize.x + kSummaryGap;
  // Here x is the centre of a card, not its left edge. Two cards stand at -122 and 122, three at
  // -244, 0 and 244, and a single one at 0. The height set by the builder is kept.
  double x = -step * 0.5 * static_cast<double>(shown.empty() ? 0 : shown.size() - 1);
  for (Node2D* root : shown) {
    root->set_position({x, root->position().y});
    x += step;
  }
}

void HUD::buildRankPanel() {
  // Over the middle of the completion dialog, which it hides while it shows.
  rank_panel_ = add<RankTable>("RankPanel");
  rank_panel_->set_position({kCentre.x - RankTable::kSize.x * 0.5, kCentre.y - RankTable::kSize.y * 0.5});
  // The scroll area and the list are made by the rank table. These are extra pointers to its
  // parts, kept for the accessors.
  rank_scroll_ = rank_panel_->scroll();
  rank_list_ = rank_panel_->list();
  rank_panel_->hide();
}

void HUD::_ready() {
  // Without a context or a SceneTransition nothing is connected, and the focus is then not brought
  // back to the pause dialog when the settings close.
  if (auto* t = context() ? context()->find<SceneTransition>() : nullptr)
    t->setting_hide.connect(this, [this] { on_setting_hide(); });
}

void HUD::on_setting_hide() {
  log("HUD on_setting_hide");
  // The settings take the focus while they are open, so hand it back for key and gamepad players.
  // The visibility test matters because the settings may close when no pause dialog is up.
  if (pause_continue_ && pause_dialog_->visible()) pause_continue_->grab_focus();
}

void HUD::_process(double) {
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  // Past this point the context is known to exist, since the input map was found through it, so it
  // is used below without another test.
  if (!input) return;
  // The confirm dialog is not counted, so moving about in it makes a sound only while one of these
  // two is visible as well.
  bool dialog = pause_dialog_->visible() || complete_dialog_->visible();
  if (dialog) {
    for (auto a : {actions::kUiLeft, actions::kUiRight, actions::kUiUp, actions::kUiDown})
      if (input->is_action_just_pressed(a)) button_change_player_->play(kButtonChangeSound);
  }
  if (complete_dialog_->visible() && rank_panel_->visible() &&
      input->is_action_just_pressed(actions::kUiCancel)) {
    // The rank table covers the completion dialog, so cancel closes just the table and the focus
    // goes back to a button that can be seen.
    rank_panel_->hide();
    complete_home_->grab_focus();
  }
  // Back out of the dialogs the way players expect: cancel (or the pause key again) answers "no"
  // on the confirm dialog and "continue" on the pause dialog. Not while the settings overlay is
  // up, and not in the frame the pause dialog opened (the same key opens it).
  auto* setting = context()->find<Setting>();
  bool overlay = setting && setting->visible();
  // The keys are read only while a dialog stood in the last frame (they change nothing else).
  if (was_dialog_up_ && !overlay &&
      (input->is_action_just_pressed(actions::kUiCancel) ||
       input->is_action_just_pressed(actions::kUiPause))) {
    // The confirm dialog is tested first because the pause dialog may still be visible beneath it,
    // and one key press should answer only the upper one. Using press() instead of hiding the
    // dialog runs whatever is connected to that button.
    if (confirm_dialog_->visible())
      confirm_no_->press();
    else if (pause_dialog_->visible())
      pause_continue_->press();
  }
  // Must stay last. If the pause key opens the dialog in frame 10 before this method runs, the
  // flag still holds false from frame 9 and the key is ignored; keys count from frame 11. The
  // completion dialog is left out, so cancel presses no button there.
  was_dialog_up_ = pause_dialog_->visible() || confirm_dialog_->visible();
}

// --- Indicators --------------------------------------------------------------------------------

void HUD::prepareIndicator(PlayerType type, CharacterType character, int lives, int64_t score,
                           bool light) {
  // Fills the panel but does not show it: the builder hides the root, and the caller has to show
  // it. An "Away" mark set earlier is not touched either.
  Indicator& ind = indicator(type);
  ind.picture->set_picture(indicatorPicture(type, light));
  ind.avatar->set_picture(avatarPicture(character));
  // The light picture swaps the pair to yellow letters with a dark outline, and both texts must
  // change together with it.
  Color text = light ? kLightText : kDarkText;
  Color outline = light ? kDarkText : kPaper;
  ind.lives->set_color(text);
  ind.lives->set_outline(outline, 4);
  ind.score_text->set_color(text);
  ind.score_text->set_outline(outline, 4);
  setIndicatorLives(type, lives);
  setIndicatorScore(type, score);
  clearThrowableIcons(type);
}

void HUD::setIndicatorLives(PlayerType type, int lives) {
  indicator(type).lives->set_text(std::to_string(lives));
}

void HUD::setIndicatorAway(PlayerType type, bool away) {
  Indicator& ind = indicator(type);
  if (!ind.root) return;
  auto* mark = ind.root->find_as<Label>("Away");
  // The mark is made the first time a seat is lost and then reused. A call with false before that
  // has nothing to undo and returns at once.
  if (!mark) {
    if (!away) return;
    // Where the score stands, which it hides while the seat is lost.
    mark = make_label(*ind.root, "Away", {160.0, 66.0, 240.0, 60.0}, 44, {0.78, 0.16, 0.12, 1.0});
    mark->set_outline(kPaper, 5);
    mark->set_key("hud_player_lost");
  }
  mark->set_visible(away);
  ind.score->set_visible(!away);
  // The picture and the avatar are faded one by one instead of the root, so that the mark itself
  // stays at full strength.
  ind.picture->set_opacity(away ? 0.45 : 1.0);
  ind.avatar->set_opacity(away ? 0.45 : 1.0);
}

bool HUD::indicatorAway(PlayerType type) const {
  // Indexes the array directly because indicator() is not const. The mark's visibility is the only
  // record of the state; there is no separate flag.
  const Indicator& ind = indicators_[static_cast<size_t>(to_int(type))];
  auto* mark = ind.root ? ind.root->find_as<Label>("Away") : nullptr;
  return mark && mark->visible();
}

void HUD::setIndicatorScore(PlayerType type, int64_t score) {
  Label* text = indicator(type).score_text;
  text->set_text(std::to_string(score));
  // A long score gets smaller letters instead of running into the dots or off the panel.
  int size = kScoreFontSize;
  // Go back to the full 54 before measuring, or a short score after a long one would keep the
  // small letters. The loop then steps down by 2 until the text fits the 168-wide box, and stops
  // at 28 even if it does not.
  text->set_font_size(size);
  while (size > 28 && text->text_size().x > kScoreBox.w) text->set_font_size(size -= 2);
}

void HUD::pulseScore(PlayerType type) {
  Indicator& ind = indicator(type);
  Node2D* s = ind.score;
  auto setter = [s](double k) { s->set_scale({k, k}); };
  for (int beat = 0; beat < 2; ++beat) {
    // All four moves are queued at once with start delays: up at 0.0 and 0.4, down at 0.2 and 0.6.
    // The pulse therefore ends after 0.8 s at scale 1.
    double at = beat * 0.4;
    ind.score_tween->interpolate(setter, 1.0, 1.3, 0.2, Trans::kSine, Ease::kInOut, at);
    ind.score_tween->interpolate(setter, 1.3, 1.0, 0.2, Trans::kSine, Ease::kInOut, at + 0.2);
  }
}

void HUD::addThrowableIcon(PlayerType type, ThrowableType throwable) {
  Node2D* row = indicator(type).throwables;
  // Read before the new icon is added, so it is that icon's index. With two icons present the
  // third goes to x = 2 * 62 = 124.
  int n = static_cast<int>(row->child_count());
  auto* icon = row->add<Sprite>("Icon", throwableIcon(throwable));
  icon->set_centered(false);
  icon->set_size({kThrowableIconSize, kThrowableIconSize});
  icon->set_position({n * (kThrowableIconSize + 6.0), 0.0});
}

void HUD::removeLastThrowableIcon(PlayerType type) {
  Node2D* row = indicator(type).throwables;
  // An empty row is accepted and left alone. Otherwise the last child is the rightmost icon, so
  // taking it away leaves no gap.
  if (row->child_count() == 0) return;
  row->remove_child(row->child(row->child_count() - 1));
}

void HUD::clearThrowableIcons(PlayerType type) {
  Node2D* row = indicator(type).throwables;
  while (row->child_count() > 0) row->remove_child(row->child(row->child_count() - 1));
}

int HUD::throwableIconCount(PlayerType type) {
  return static_cast<int>(indicator(type).throwables->child_count());
}

void HUD::shakeEmptySlot(PlayerType type) {
  Indicator& ind = indicator(type);
  Sprite* slot = ind.empty_slot;
  // The rest place is read from the row, not from the slot, which may be off centre in the middle
  // of an earlier shake. Repeated shakes thus do not drift.
  const Vec2 home = ind.throwables->position();
  // Drop a shake still in progress, or its end would hide the slot while the new one is running.
  ind.empty_tween->remove_all();
  slot->show();
  // Three swings that die away, back to rest, then gone.
  ind.empty_tween->interpolate(
      [slot, home](double t) {
        // Three full sine waves over the run, with a reach that shrinks from 12 to 0. At t = 1/12
        // the slot is 11 to the right, at t = 1/4 it is 9 to the left, and at t = 1 the factor is
        // 0, so it ends at rest.
        double swing = std::sin(t * 6.0 * 3.14159265358979) * 12.0 * (1.0 - t);
        slot->set_position({home.x + swing, home.y});
        if (t >= 1.0) slot->hide();
      },
      0.0, 1.0, kEmptyShakeSeconds, Trans::kLinear, Ease::kInOut);
}

std::string HUD::indicatorPicture(PlayerType type, bool light) {
  // File names count seats from 1: type value 0 with `light` gives
  // "ui/hud/indicator_p1_light.svg".
  return fmt::format("ui/hud/indicator_p{}{}.svg", to_int(type) + 1, light ? "_light" : "");
}

std::string HUD::summaryPicture(PlayerType type) {
  return fmt::format("ui/hud/summary_p{}.svg", to_int(type) + 1);
}

std::string HUD::avatarPicture(CharacterType character) {
  switch (character) {
    case CharacterType::FOX: return "ui/hud/avatar_fox.svg";
    case CharacterType::PIG: return "ui/hud/avatar_pig.svg";
    // Any character without a case of its own gets the bear, so a new one needs a line here to
    // show its own face.
    default: return "ui/hud/avatar_bear.svg";
  }
}

std::string HUD::throwableIcon(ThrowableType throwable) {
  switch (throwable) {
    case ThrowableType::PERSIMMON: return "ui/hud/throwable_persimmon.svg";
    case ThrowableType::SNOWBALL: return "ui/hud/throwable_snowball.svg";
    case ThrowableType::SECRET: return "ui/hud/throwable_secret.svg";
    // The banana stands for every throwable not listed above.
    default: return "ui/hud/throwable_banana.svg";
  }
}

std::string HUD::propPicture(PropType prop, ThrowableType throwable) {
  switch (prop) {
    case PropType::BONUS: return "prop/bonus_0.svg";
    case PropType::BOOST: return "prop/boost_0.svg";
    case PropType::LIFE: return "prop/life_0.svg";
    case PropType::SPIKE: return "prop/spike_0.svg";
    case PropType::THROW:
      // `throwable` matters only for this prop, and each branch returns, so control cannot run on
      // out of the outer switch from here.
      switch (throwable) {
        case ThrowableType::PERSIMMON: return "prop/throw_persimmon_0.svg";
        case ThrowableType::SNOWBALL: return "prop/throw_snowball_0.svg";
        case ThrowableType::SECRET: return "prop/throw_secret_0.svg";
        default: return "prop/throw_banana_0.svg";
      }
  }
  // Reached for prop types without a case above; they are drawn as the bonus.
  return "prop/bonus_0.svg";
}

}  // namespace zk
