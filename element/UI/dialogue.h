#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/render/camera.h"
#include "network/net_message.h"

namespace zk {

class BaseButton;
class ColorRect;
class Label;
class Node2D;
class SoundPlayer;
class Sprite;
class Tween;

// A story text in both languages. The one shown is picked when it is shown.
struct StoryText {
  std::string zh;
  std::string en;
  // The text for "zh" or "en"; any other code gets the English one. An empty translation falls
  // back to the other language.
  const std::string& in(std::string_view language) const;
};

// One line of a conversation: who says it, from which side, in both languages.
struct DialogueLine {
  std::string role;  // role key, also the translation key of the speaker's name
  std::string side;  // "left" or "right"
  StoryText text;
};
using DialogueContent = std::vector<DialogueLine>;
// Role key -> portrait picture (a path under asset/).
using RoleMap = std::map<std::string, std::string, std::less<>>;

// The dialogue player: a conversation between story characters, one line at a time, in a panel
// at the bottom of the screen. The speaker's portrait slides in on its side, the panel rises, the
// text types itself out with a typing sound and the next arrow waits for "ui_accept", "ui_down",
// the first seat's fly key or a click on the panel. In a network game the host turns the pages
// for every device. Drawn on a layer of its own, above the level and its camera; hidden when idle.
// Stops with the game while it is paused.
class Dialogue : public CanvasLayer {
 public:
  static constexpr int kLayer = 20;
  static constexpr double kTextAppearInterval = 0.05;  // seconds per character, both languages
  static constexpr double kSlideTime = 0.3;
  static constexpr double kPortraitSlide = 50.0;
  static constexpr double kPanelRise = 80.0;
  static constexpr double kPanelDrop = 300.0;
  static constexpr int kFontSizeZh = 50;
  static constexpr int kFontSizeEn = 40;
  static constexpr const char* kTypingSound = "sfx/typing.wav";
  static constexpr const char* kArrowPicture = "story/ui/next_arrow.svg";
  static constexpr const char* kGuestArrowPicture = "story/ui/next_arrow_guest.svg";
  static constexpr const char* kFrameLeftPicture = "story/ui/panel_frame_left.svg";
  static constexpr const char* kFrameRightPicture = "story/ui/panel_frame_right.svg";

  Dialogue();

  // Keeps copies of a level's roles and the lines of one phase (after clearing).
  void loadData(RoleMap role_data, DialogueContent content_data);
  void clearData();
  // Shows the player and its first line (an empty phase slides away at once).
  void start();
  // Moves on to the following line, dropping what is still sliding or typing; after the last
  // line the panel slides away and dialogue_finished is emitted. `index` is not used.
  void next(int index = 0);
  // The player asks for the next line (keys, click): at once in a local game, through the room
  // server in a network game.
  void on_next_pressed();
  // A relayed page turn: {"index": 0}. The record's index is logged, not used.
  void processNext(const DialogueNextData& dialogue_next_data);
  void processNext(const nlohmann::json& dialogue_next_data);
  // Sends the page turn to the room server; every device, this one included, turns the page
  // when it comes back (its level hands it to processNext).
  void sendNext(const DialogueNextData& dialogue_next_data);

  // After the last line of a phase has been dismissed and the panel has gone.
  Signal<> dialogue_finished;

  int contentIndex() const { return content_index_; }
  const DialogueContent& contentList() const { return content_list_; }
  const RoleMap& roleMap() const { return role_map_; }
  // A line is sliding in or typing out.
  bool isBusy() const { return busy_; }
  // The line is typing itself out.
  bool isTyping() const { return typing_; }
  // The rest of the typing line appears at once (the page still turns on a press of its own).
  void showWholeLine();
  // Turns each page as soon as its line is shown, without waiting for a press (skipping a scene).
  void setAutoAdvance(bool on) { auto_advance_ = on; }
  bool autoAdvance() const { return auto_advance_; }
  // Nobody sits at this device's keys (its seat is played by the bot rule): each page turns by
  // itself once its line has been shown for kSelfTurnSeconds, so nobody waits for a press that
  // never comes. Only on the deciding device; a guest still follows the host.
  void setTurnsItself(bool on) { turns_itself_ = on; }
  bool turnsItself() const { return turns_itself_; }
  static constexpr double kSelfTurnSeconds = 1.5;
  // Between start() and the end of the closing slide.
  bool isRunning() const { return state_ != State::kIdle; }
  // This device only follows the host's page turns.
  bool isGuest() const;
  // "zh" or "en", from the settings (or the translation table when there are none).
  std::string currentLanguage() const;
  static int fontSizeFor(std::string_view language);

  // --- Elements, by the names they carry ----------------------------------------------------
  ColorRect* maskLayer() const { return mask_; }
  Node2D* contentPanel() const { return panel_; }
  Sprite* panelFrameLeft() const { return frame_left_; }
  Sprite* panelFrameRight() const { return frame_right_; }
  Label* contentLabel() const { return content_label_; }
  BaseButton* nextIndicator() const { return next_indicator_; }
  Label* hostTurnsLabel() const { return host_turns_label_; }
  Sprite* arrow() const { return arrow_; }
  Sprite* leftRoleDrawing() const { return left_drawing_; }
  Sprite* rightRoleDrawing() const { return right_drawing_; }
  Label* leftNameLabel() const { return left_name_; }
  Label* rightNameLabel() const { return right_name_; }
  Tween* tween() const { return tween_; }
  SoundPlayer* soundPlayer() const { return sound_player_; }
  Vec2 panelRestPosition() const { return panel_rest_; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  enum class State { kIdle, kShowing, kFinishing };

  Task showLine(uint64_t generation);
  Task finish(uint64_t generation);
  void applyRole();

  RoleMap role_map_;
  DialogueContent content_list_;
  int content_index_ = -1;
  State state_ = State::kIdle;
  bool busy_ = false;
  bool typing_ = false;
  bool auto_advance_ = false;
  bool turns_itself_ = false;
  uint64_t generation_ = 0;  // each page turn starts a new one; older scripts stop
  uint64_t typing_id_ = 0;
  double arrow_time_ = 0.0;

  ColorRect* mask_ = nullptr;
  Node2D* panel_ = nullptr;
  Sprite* frame_left_ = nullptr;
  Sprite* frame_right_ = nullptr;
  Label* content_label_ = nullptr;
  Label* host_turns_label_ = nullptr;  // "HostTurnsLabel", shown to guests of a network game
  BaseButton* next_indicator_ = nullptr;
  Sprite* arrow_ = nullptr;
  Sprite* left_drawing_ = nullptr;
  Sprite* right_drawing_ = nullptr;
  Label* left_name_ = nullptr;
  Label* right_name_ = nullptr;
  Tween* tween_ = nullptr;
  SoundPlayer* sound_player_ = nullptr;
  Vec2 panel_rest_;
  Vec2 left_rest_;
  Vec2 right_rest_;
  Vec2 arrow_rest_;
};

}  // namespace zk
