/*
 * Draws one player's card and keeps it in step with the chosen animal, the bot toggle and the way
 * the seat is steered. The widgets are made in _ready; the setters check for them, so they may be
 * called earlier. The strip below the header has a single decision point, showControls, which
 * picks the bot skill switch, the bound keys or a general line. It runs after setSteering and
 * setBot and again on every frame, so a flipped toggle or a rebound key shows up without a signal.
 */
#include "scene/lobby_seat_card.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "engine/core/context.h"
#include "engine/input/actions.h"
#include "engine/render/animated_sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/core/log.h"
#include "engine/ui/check_box.h"
#include "engine/ui/choice_switch.h"
#include "engine/ui/texture_button.h"
#include "global/global_bindings.h"
#include "global/global_choices.h"

namespace zk {

namespace {

// Card coordinates of the animal at rest; the button, both balloons and the bobbing are all placed
// from this point.
constexpr Vec2 kCharacterCentre{220.0, 400.0};
constexpr double kCharacterScale = 1.1;
// 160 * 1.1 gives a 176 px square, so at rest the button starts at (132, 312).
constexpr double kCharacterSide = 160.0 * kCharacterScale;
// Where the balloon strings end on the 160 px drawing (the animal's hands).
constexpr Vec2 kLeftHand{-40.0, -34.0};
// Offsets from the drawing's centre before scaling: the right string ends at 220 + 38 * 1.1 =
// 261.8 across and 400 - 34 * 1.1 = 362.6 down.
constexpr Vec2 kRightHand{38.0, -34.0};

Label* add_label(Node* parent, const char* name, Rect box, int size, Color color, Color outline,
                 int outline_width) {
  auto* l = parent->add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  // Width 0 leaves the label's outline untouched, so the colour passed with it does not matter.
  if (outline_width > 0) l->set_outline(outline, outline_width);
  l->set_align(Label::Align::kCenter);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

}  // namespace

LobbySeatCard::LobbySeatCard(PlayerType player_type)
    : LobbyPlate(fmt::format("PlayerCard{}", to_int(player_type) + 1)), player_type_(player_type) {
  set_size(kSize);
  set_header(seatColor(player_type), 100.0);
}

std::string LobbySeatCard::characterPicture(CharacterType c, bool second) {
  // Anything other than fox or pig falls through to the bear, so a new animal needs a branch here
  // and in characterKey.
  std::string_view name = c == CharacterType::FOX ? "fox" : c == CharacterType::PIG ? "pig" : "bear";
  return fmt::format("actor/{}/{}", name, second ? "fly_1.svg" : "idle_0.svg");
}

std::string LobbySeatCard::characterKey(CharacterType c) {
  return c == CharacterType::FOX ? "role_fox" : c == CharacterType::PIG ? "role_pig" : "role_bear";
}

// These names are also the prefixes of the balloon animations, so they have to match the frames
// file and not just the colours below. P1 takes the default, as it does in seatColor and
// seatShade.
std::string_view LobbySeatCard::seatColorName(PlayerType p) {
  switch (p) {
    case PlayerType::P2: return "blue";
    case PlayerType::P3: return "yellow";
    case PlayerType::P4: return "green";
    default: return "pink";
  }
}

Color LobbySeatCard::seatColor(PlayerType p) {
  switch (p) {
    case PlayerType::P2: return Color::rgb8(74, 163, 255);
    case PlayerType::P3: return Color::rgb8(255, 210, 63);
    case PlayerType::P4: return Color::rgb8(76, 208, 122);
    default: return Color::rgb8(255, 111, 168);
  }
}

Color LobbySeatCard::seatShade(PlayerType p) {
  switch (p) {
    case PlayerType::P2: return Color::rgb8(47, 120, 208);
    case PlayerType::P3: return Color::rgb8(224, 168, 28);
    case PlayerType::P4: return Color::rgb8(47, 160, 90);
    default: return Color::rgb8(217, 74, 134);
  }
}

// Children are added back to front where they overlap, so moving a block can change what covers
// what. The stored character is applied at the end, once the widgets it needs exist.
void LobbySeatCard::_ready() {
  const Color white = Color::rgb8(255, 255, 255);
  const int seat = to_int(player_type_) + 1;

  // The seat's number on its band, and the marks of a network room beside it.
  auto* type_frame = add<LobbyPlate>("PlayerTypeFrame", seatShade(player_type_));
  type_frame->set_rect({22, 20, 116, 70});
  type_frame->set_radius(22);
  type_frame->set_outline_width(5);
  type_frame->set_shadow(false);
  player_type_label_ = add_label(type_frame, "PlayerTypeLabel", {0, 0, 116, 70}, 46, white, kInk, 5);
  player_type_label_->set_text(std::string(seat == 1   ? PlayerTypeP1
                                           : seat == 2 ? PlayerTypeP2
                                           : seat == 3 ? PlayerTypeP3
                                                       : PlayerTypeP4));

  // Both marks fit on the band beside the seat's number, so nothing below is covered.
  auto make_mark = [&](const char* name, const char* key, Color fill, double x) {
    auto* mark = add<LobbyPlate>(name, fill);
    mark->set_rect({x, 26, 134, 58});
    mark->set_radius(29);
    mark->set_outline_width(5);
    mark->set_shadow(false);
    add_label(mark, "Label", {0, 0, 134, 58}, 34, white, kInk, 4)->set_key(key);
    mark->hide();
    return mark;
  };
  // The marks sit side by side after the number frame, which ends at 138: this one covers 146 to
  // 280 and the next 290 to 424. Both start hidden.
  host_mark_ = make_mark("HostMark", "lobby_host_mark", Color::rgb8(155, 107, 209), 146);
  current_mark_ = make_mark("CurrentMark", "lobby_current_mark", Color::rgb8(255, 159, 46), 290);

  controls_label_ = add_label(this, "ControlsLabel", {20, 112, 400, 50}, 36, kInk, {}, 0);
  skill_switch_ = add<ChoiceSwitch>("BotSkillSwitch");
  // Lies over the controls label (106 to 168 against 112 to 162), which works because showControls
  // leaves just one of the two visible.
  skill_switch_->set_rect({30, 106, 380, 62});
  // The order matters: index 0 is classic and 1 is partner, as setBot and on_skill_changed assume.
  skill_switch_->set_choices({"lobby_bot_classic", "lobby_bot_partner"});
  skill_switch_->set_font_size(38);
  skill_switch_->set_text_color(kInk);
  skill_switch_->index_changed.connect(this, [this](int i) { on_skill_changed(i); });
  skill_switch_->hide();

  // Balloons first so the animal is drawn in front of their strings.
  auto make_balloon = [&](const char* name, Vec2 hand, bool left) {
    auto* b = add<AnimatedSprite>(name);
    b->set_position(kCharacterCentre + hand * kCharacterScale);
    b->set_scale({kCharacterScale, kCharacterScale});
    b->set_frames_path("actor/balloon.frames.json");
    // The second seat's left balloon, for example, plays "blue_left_balloon_normal".
    b->play(fmt::format("{}_{}_balloon_normal", seatColorName(player_type_), left ? "left" : "right"));
    return b;
  };
  left_balloon_ = make_balloon("LeftBalloon", kLeftHand, true);
  right_balloon_ = make_balloon("RightBalloon", kRightHand, false);

  character_button_ = add<TextureButton>("CharacterButton");
  character_button_->set_rect({kCharacterCentre.x - kCharacterSide / 2, kCharacterCentre.y - kCharacterSide / 2,
                               kCharacterSide, kCharacterSide});
  character_button_->set_focusable(true);
  character_button_->set_focus_ring(true);

  auto* char_frame = add<LobbyPlate>("CharacterTypeFrame", Color::rgb8(255, 241, 214));
  char_frame->set_rect({50, 504, 340, 76});
  char_frame->set_radius(38);
  char_frame->set_outline_width(5);
  char_frame->set_shadow(false);
  character_type_label_ = add_label(char_frame, "CharacterTypeLabel", {0, 0, 340, 76}, 44, kInk, {}, 0);

  auto* bot_frame = add<LobbyPlate>("BotToggleFrame", Color::rgb8(92, 70, 96));
  bot_frame->set_rect({50, 596, 340, 84});
  bot_frame->set_radius(30);
  bot_frame->set_outline_width(5);
  bot_frame->set_shadow(false);
  bot_toggle_ = bot_frame->add<CheckBox>("BotToggleButton", "lobby_bot");
  bot_toggle_->set_look(CheckBox::Look::kSwitch);
  bot_toggle_->set_rect({6, 4, 328, 76});
  bot_toggle_->set_focusable(true);
  bot_toggle_->set_font_size(40);

  setCharacter(character_);
  // Unlike the character, the bot state lives only in the toggle, so a value given before this
  // point is not kept; setBot(true) has to come after _ready.
  setBot(false);
}

void LobbySeatCard::setCharacter(CharacterType character_type) {
  character_ = character_type;
  // Before _ready there is no button, so the choice is only recorded and _ready shows it later.
  if (!character_button_) return;
  std::string first = characterPicture(character_type, false);
  std::string second = characterPicture(character_type, true);
  character_button_->set_texture(BaseButton::DrawState::kNormal, first);
  character_button_->set_texture(BaseButton::DrawState::kPressed, second);
  character_button_->set_texture(BaseButton::DrawState::kHover, second);
  character_button_->set_texture(BaseButton::DrawState::kFocused, second);
  character_type_label_->set_key(characterKey(character_type));
}

void LobbySeatCard::setSteering(Steering steering) {
  steering_ = steering;
  showControls();
}

void LobbySeatCard::setBot(bool is_bot) {
  // Toggle and skill switch are both set without a signal, because this reflects a state decided
  // elsewhere. A signal from the switch would run on_skill_changed and save the choices as if the
  // player had changed them.
  if (bot_toggle_) bot_toggle_->set_pressed_no_signal(is_bot);
  if (skill_switch_) {
    auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
    // The skill is read afresh from the global choices each time, with classic as the fallback
    // when they are not available.
    BotSkill skill = choices ? choices->botSkill(player_type_) : BotSkill::CLASSIC;
    skill_switch_->set_index_no_signal(skill == BotSkill::PARTNER ? 1 : 0);
  }
  showControls();
}

void LobbySeatCard::on_skill_changed(int index) {
  BotSkill skill = index == 1 ? BotSkill::PARTNER : BotSkill::CLASSIC;
  log("Lobby switchBotSkill, player_type: {}, bot_skill: {}", to_int(player_type_), botSkillName(skill));
  auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
  if (!choices) return;
  // Stored by zero-based seat number and saved at once. Without the global choices the change is
  // logged and goes no further.
  choices->bot_skill[static_cast<size_t>(to_int(player_type_))] = skill;
  choices->saveChoices();
}

// Builds the line naming the keys bound to this seat. An empty result tells showControls to use
// its general line instead.
std::string LobbySeatCard::boundControlsText() const {
  Context* ctx = context();
  auto* bindings = ctx ? ctx->find<GlobalBindings>() : nullptr;
  auto* tr = ctx ? ctx->find<Translation>() : nullptr;
  if (!bindings || !tr) return {};
  // A seat steered from this device in a network room uses the first seat's bindings whatever its
  // own number, so the third card then shows the first player's keys.
  int seat = steering_ == Steering::kThisDevice ? 0 : to_int(player_type_);
  const auto& acts = actions::kSeatActions[static_cast<size_t>(seat)];
  std::string left = bindings->keyLabel(acts.move_left), right = bindings->keyLabel(acts.move_right);
  std::string fly = bindings->keyLabel(acts.fly), throw_key = bindings->keyLabel(acts.throw_);
  // One action without a key label drops the whole line, so a half-filled sentence is never shown.
  if (left.empty() || right.empty() || fly.empty() || throw_key.empty()) return {};
  // The arrow pair becomes a translated phrase, while other keys are listed as they are: A and D
  // give "A D".
  std::string move = left == "Left" && right == "Right" ? tr->tr("lobby_controls_arrows") : left + " " + right;
  std::string text = tr->tr("lobby_controls_keys");
  // Each mark is replaced where it first occurs, wherever the translation puts it; a mark the
  // translation lacks is skipped.
  for (auto [mark, value] : {std::pair<std::string_view, const std::string*>{"{move}", &move},
                             {"{fly}", &fly}, {"{throw}", &throw_key}})
    if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), *value);
  return text;
}

void LobbySeatCard::showControls() {
  // How the seat is steered: the keys bound to it, else its gamepad, or the computer.
  if (!controls_label_) return;
  bool bot = bot_toggle_ && bot_toggle_->is_pressed();
  bool remote = steering_ == Steering::kOtherDevice;
  // A bot's card shows its skill where a person's shows the keys.
  const bool skill = bot && !remote;
  // Visibility, text and key are compared before they are set because this runs every frame and
  // usually nothing has changed.
  if (skill_switch_ && skill_switch_->visible() != skill) skill_switch_->set_visible(skill);
  controls_label_->set_visible(!skill);
  // Bots and seats on another device have no keys to show here, so the text stays empty and the
  // general line below is used.
  std::string text = bot || remote ? std::string() : boundControlsText();
  if (!text.empty()) {
    if (controls_label_->text() != text) controls_label_->set_text(std::move(text));
    return;
  }
  int seat = steering_ == Steering::kThisDevice ? 0 : to_int(player_type_);
  // Bot wins over remote, so a bot on another device shows the bot line, with no skill switch. A
  // person in the second seat without usable key labels gets "lobby_controls_p2".
  std::string key = bot      ? std::string("lobby_controls_bot")
                    : remote ? std::string("lobby_controls_remote")
                             : fmt::format("lobby_controls_p{}", seat + 1);
  if (controls_label_->key() != key) controls_label_->set_key(std::move(key));
}

void LobbySeatCard::_process(double delta) {
  // The animal and its balloons bob gently; a focused animal bobs higher.
  bob_ += delta;
  if (!character_button_) return;
  bool focused = character_button_->has_focus();
  // The seat number shifts the phase so that the cards do not bob in unison. At rest the swing is
  // 5 px over about 2.9 s; with focus it is 10 px over about 1.3 s.
  double lift = std::sin(bob_ * (focused ? 5.0 : 2.2) + to_int(player_type_)) * (focused ? 10.0 : 5.0);
  Vec2 centre{kCharacterCentre.x, kCharacterCentre.y + lift};
  character_button_->set_position({centre.x - kCharacterSide / 2, centre.y - kCharacterSide / 2});
  // The balloons follow the same lifted centre as the button, which keeps the string ends at the
  // animal's hands.
  left_balloon_->set_position(centre + kLeftHand * kCharacterScale);
  right_balloon_->set_position(centre + kRightHand * kCharacterScale);
  // Polled here so that toggle presses and changed bindings reach the strip by the next frame.
  showControls();
}

}  // namespace zk
