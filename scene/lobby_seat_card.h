#pragma once

#include <string>

#include "global/global_struct.h"
#include "scene/lobby_plate.h"

namespace zk {

class AnimatedSprite;
class CheckBox;
class ChoiceSwitch;
class Label;
class TextureButton;

// The card of one seat in the room: the seat's colour band with "1P" ... "4P", the animal hanging
// from two balloons of the seat's colour (its picture is the button that opens the character
// choice), the character's name, the bot switch, how the seat is steered, and the host and
// "you" marks of a network room.
class LobbySeatCard : public LobbyPlate {
 public:
  static constexpr Vec2 kSize{440.0, 700.0};

  explicit LobbySeatCard(PlayerType player_type);

  PlayerType player_type() const { return player_type_; }
  TextureButton* character_button() const { return character_button_; }
  CheckBox* bot_toggle() const { return bot_toggle_; }
  // A bot seat's skill, "classic" or "partner": shown on a bot's card, left and right switch it,
  // and the choice is kept for the next game.
  ChoiceSwitch* skill_switch() const { return skill_switch_; }
  Label* player_type_label() const { return player_type_label_; }
  Label* character_type_label() const { return character_type_label_; }
  Control* current_mark() const { return current_mark_; }
  Control* host_mark() const { return host_mark_; }

  // The two drawings of the character on the button, its name, and the animal on the card.
  void setCharacter(CharacterType character_type);
  CharacterType character() const { return character_; }
  // The switch's state, without announcing a change.
  void setBot(bool is_bot);
  // Whose keys the card names: its own seat's (a local game), this device's player 1 keys (this
  // device's seat in a network room: every device plays with its own first seat's keys), or
  // none (a seat played on another device).
  enum class Steering { kLocalSeat, kThisDevice, kOtherDevice };
  void setSteering(Steering steering);
  Steering steering() const { return steering_; }
  Label* controls_label() const { return controls_label_; }

  // The first drawing of a character (its button's normal picture) and the second (pressed,
  // hovered and focused).
  static std::string characterPicture(CharacterType c, bool second);
  static std::string characterKey(CharacterType c);
  // "pink", "blue", "yellow", "green".
  static std::string_view seatColorName(PlayerType p);
  static Color seatColor(PlayerType p);
  static Color seatShade(PlayerType p);

 protected:
  void _ready() override;
  void showControls();
  // "Arrows · J fly · K throw" from the keys bound to the seat (to player 1 for this device's
  // seat of a network room); "" when it has no keys.
  std::string boundControlsText() const;
  void _process(double delta) override;

 private:
  void on_skill_changed(int index);
  PlayerType player_type_;
  CharacterType character_ = CharacterType::BEAR;
  TextureButton* character_button_ = nullptr;
  CheckBox* bot_toggle_ = nullptr;
  ChoiceSwitch* skill_switch_ = nullptr;
  Label* player_type_label_ = nullptr;
  Label* character_type_label_ = nullptr;
  Control* current_mark_ = nullptr;
  Control* host_mark_ = nullptr;
  AnimatedSprite* left_balloon_ = nullptr;
  AnimatedSprite* right_balloon_ = nullptr;
  Label* controls_label_ = nullptr;
  double bob_ = 0.0;
  Steering steering_ = Steering::kLocalSeat;
};

}  // namespace zk
