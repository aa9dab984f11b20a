#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "element/UI/rank_table.h"
#include "engine/render/camera.h"
#include "global/global_struct.h"

namespace zk {

class AnimatedSprite;
class Button;
class Control;
class Label;
class Node2D;
class ScrollContainer;
class SoundPlayer;
class Sprite;
class TextureButton;
class Tween;
class VBoxContainer;

// The overlay a level draws above its field, laid out on the 2560 x 1440 screen: one status panel
// per player type along the top edge, the control-hint banner, the pause button, the notices, the
// touch controls and the pause, confirm, completion and rank dialogs. Everything but the
// indicators' contents starts as the level needs it; the level shows and hides the parts. Its
// elements carry the names the level looks them up by ("PlayerIndicator1/Score", ...).
// Keeps running while the game is paused.
class HUD : public CanvasLayer {
 public:
  static constexpr int kLayer = 10;
  static constexpr Vec2 kIndicatorSize{420.0, 140.0};
  // Where an indicator's picture shows the seat's number as dots (1-4), below the avatar's right.
  static constexpr Rect kSeatDots{162.0, 110.0, 66.0, 16.0};
  static constexpr Vec2 kControlHintSize{1240.0, 200.0};
  // The hint banner grows to this width before its words wrap; a key picture takes the left.
  static constexpr double kHintMaxWidth = 1680.0;
  static constexpr double kHintIconRoom = 280.0;
  static constexpr double kHintPadding = 56.0;
  // The score's box on an indicator, right of the seat dots.
  static constexpr Rect kScoreBox{236.0, 66.0, 168.0, 60.0};
  static constexpr int kScoreFontSize = 54;
  static constexpr double kThrowableIconSize = 56.0;
  static constexpr Vec2 kSummarySize{220.0, 289.0};
  static constexpr double kSummaryGap = 24.0;

  // One player type's status panel: "PlayerIndicatorN" with "Picture", "Avator", "Lives",
  // "Score" (a pivot at the text's centre holding "Text" and "Tween") and "Throwables".
  struct Indicator {
    Node2D* root = nullptr;
    Sprite* picture = nullptr;
    Sprite* avatar = nullptr;
    Label* lives = nullptr;
    Node2D* score = nullptr;
    Label* score_text = nullptr;
    Tween* score_tween = nullptr;
    Node2D* throwables = nullptr;
    Sprite* empty_slot = nullptr;  // "EmptySlot": shown while a throw with nothing in hand shakes it
    Tween* empty_tween = nullptr;
  };
  struct PlayerSummary {
    Node2D* root = nullptr;
    Sprite* frame = nullptr;
    Sprite* avatar = nullptr;
    Label* score = nullptr;
    Label* lives = nullptr;
  };

  HUD();

  // --- Player indicators --------------------------------------------------------------------
  Indicator& indicator(PlayerType type) { return indicators_[static_cast<size_t>(to_int(type))]; }
  // Fills a panel for a player record: its picture (the "light" one in the boss and endless
  // levels, with yellow texts), the character's avatar, lives and score; the row emptied.
  void prepareIndicator(PlayerType type, CharacterType character, int lives, int64_t score,
                        bool light);
  void setIndicatorLives(PlayerType type, int lives);
  void setIndicatorScore(PlayerType type, int64_t score);
  // Two beats of the score text: 1 -> 1.3 -> 1 in 0.4 s each.
  void pulseScore(PlayerType type);
  void addThrowableIcon(PlayerType type, ThrowableType throwable);
  void removeLastThrowableIcon(PlayerType type);
  void clearThrowableIcons(PlayerType type);
  // A seat whose device is lost: its panel fades and says so ("hud_player_lost"); false brings it
  // back as it was.
  void setIndicatorAway(PlayerType type, bool away);
  bool indicatorAway(PlayerType type) const;
  int throwableIconCount(PlayerType type);
  // A throw with nothing to throw: the empty slot at the head of the row shows and shakes for
  // kEmptyShakeSeconds, then hides.
  void shakeEmptySlot(PlayerType type);
  static constexpr double kEmptyShakeSeconds = 0.4;

  static std::string indicatorPicture(PlayerType type, bool light);
  static std::string summaryPicture(PlayerType type);
  static std::string avatarPicture(CharacterType character);
  static std::string throwableIcon(ThrowableType throwable);
  static std::string propPicture(PropType prop, ThrowableType throwable = ThrowableType::BANANA);

  // --- Elements -----------------------------------------------------------------------------
  SoundPlayer* effectPlayer() const { return effect_player_; }
  SoundPlayer* buttonChangePlayer() const { return button_change_player_; }
  Node2D* virtualJoystick() const { return joystick_; }
  TextureButton* flyTouchButton() const { return fly_touch_; }
  TextureButton* throwTouchButton() const { return throw_touch_; }
  TextureButton* borrowTouchButton() const { return borrow_touch_; }
  Node2D* controlHint() const { return control_hint_; }
  Sprite* controlHintIcon() const { return control_hint_icon_; }
  Label* controlHintLabel() const { return control_hint_label_; }
  // The hint's picture. For a device's icon ("ui/hint/keyboard_fly.svg") the key or button bound
  // to that control of `seat` (0..3) is shown on a blank key cap, with the seat's tag when
  // `tag_seat`; anything else shows as it is.
  void setControlHintPicture(const std::string& icon, int seat = 0, bool tag_seat = false);
  // Fits the banner to its words: they start after the key picture or, without one, at the
  // plate's edge. Returns the plate's width.
  double layoutControlHint(bool with_icon);
  // The key texts on the cap(s) now ("" when the picture is shown as it is).
  std::string controlHintKeys() const;
  Label* controlHintSeatLabel() const { return control_hint_seat_; }
  Node2D* unlockNotice() const { return unlock_notice_; }
  Sprite* unlockNoticePicture() const { return unlock_picture_; }
  Label* unlockNoticeLabel() const { return unlock_label_; }
  Node2D* clueMedal() const { return clue_medal_; }
  AnimatedSprite* clueMedalSprite() const { return clue_medal_sprite_; }
  AnimatedSprite* clueMedalShine() const { return clue_medal_shine_; }
  Label* clueMedalLabel() const { return clue_medal_label_; }
  Button* clueMedalButton() const { return clue_medal_button_; }
  Node2D* endlessTimer() const { return endless_timer_; }
  Label* endlessTimerLabel() const { return endless_timer_label_; }
  TextureButton* pauseButton() const { return pause_button_; }
  Control* pauseDialog() const { return pause_dialog_; }
  Node2D* pausePanel() const { return pause_panel_; }
  Button* pauseReplayButton() const { return pause_replay_; }
  Button* pauseSettingButton() const { return pause_setting_; }
  Button* pauseHomeButton() const { return pause_home_; }
  Button* pauseContinueButton() const { return pause_continue_; }
  Control* completeDialog() const { return complete_dialog_; }
  Node2D* completePanel() const { return complete_panel_; }
  Sprite* completePicture() const { return complete_picture_; }
  Label* completeLabel() const { return complete_label_; }
  Label* levelLabel() const { return level_label_; }
  Button* completeReplayButton() const { return complete_replay_; }
  Button* rankButton() const { return rank_button_; }
  Label* rankLabel() const { return rank_label_; }
  Sprite* newBadge() const { return new_badge_; }
  Button* completeHomeButton() const { return complete_home_; }
  Button* nextButton() const { return next_button_; }
  Button* rebornButton() const { return reborn_button_; }
  PlayerSummary& playerSummary(PlayerType type) {
    return summaries_[static_cast<size_t>(to_int(type))];
  }
  // Sets the completion dialog's visible buttons side by side, centred along the panel's foot.
  void layoutCompleteButtons();
  // Sets the shown player summaries side by side, centred in the panel.
  void layoutPlayerSummaries();
  RankTable* rankPanel() const { return rank_panel_; }
  ScrollContainer* rankScroll() const { return rank_scroll_; }
  VBoxContainer* rankList() const { return rank_list_; }
  Control* confirmDialog() const { return confirm_dialog_; }
  Node2D* confirmPanel() const { return confirm_panel_; }
  Button* confirmYesButton() const { return confirm_yes_; }
  Button* confirmNoButton() const { return confirm_no_; }
  Sprite* saveMark() const { return save_mark_; }
  TextureButton* magicButton() const { return magic_button_; }

  static constexpr const char* kButtonChangeSound = "sfx/button_change.wav";

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void buildIndicators();
  void buildTouchControls();
  void buildNotices();
  void buildPauseDialogs();
  void buildCompleteDialog();
  void buildRankPanel();
  void on_setting_hide();

  bool was_dialog_up_ = false;
  std::array<Indicator, 4> indicators_{};
  std::array<PlayerSummary, 4> summaries_{};
  SoundPlayer* effect_player_ = nullptr;
  SoundPlayer* button_change_player_ = nullptr;
  Node2D* joystick_ = nullptr;
  TextureButton* fly_touch_ = nullptr;
  TextureButton* throw_touch_ = nullptr;
  TextureButton* borrow_touch_ = nullptr;
  Node2D* control_hint_ = nullptr;
  Sprite* control_hint_icon_ = nullptr;
  Label* control_hint_label_ = nullptr;
  std::array<Label*, 2> control_hint_keys_{};
  Label* control_hint_seat_ = nullptr;
  Node2D* unlock_notice_ = nullptr;
  Sprite* unlock_picture_ = nullptr;
  Label* unlock_label_ = nullptr;
  Node2D* clue_medal_ = nullptr;
  AnimatedSprite* clue_medal_sprite_ = nullptr;
  AnimatedSprite* clue_medal_shine_ = nullptr;
  Label* clue_medal_label_ = nullptr;
  Button* clue_medal_button_ = nullptr;
  Node2D* endless_timer_ = nullptr;
  Label* endless_timer_label_ = nullptr;
  TextureButton* pause_button_ = nullptr;
  Control* pause_dialog_ = nullptr;
  Node2D* pause_panel_ = nullptr;
  Button* pause_replay_ = nullptr;
  Button* pause_setting_ = nullptr;
  Button* pause_home_ = nullptr;
  Button* pause_continue_ = nullptr;
  Control* complete_dialog_ = nullptr;
  Node2D* complete_panel_ = nullptr;
  Sprite* complete_picture_ = nullptr;
  Label* complete_label_ = nullptr;
  Label* level_label_ = nullptr;
  Button* complete_replay_ = nullptr;
  Button* rank_button_ = nullptr;
  Label* rank_label_ = nullptr;
  Sprite* new_badge_ = nullptr;
  Button* complete_home_ = nullptr;
  Button* next_button_ = nullptr;
  Button* reborn_button_ = nullptr;
  RankTable* rank_panel_ = nullptr;
  ScrollContainer* rank_scroll_ = nullptr;
  VBoxContainer* rank_list_ = nullptr;
  Control* confirm_dialog_ = nullptr;
  Node2D* confirm_panel_ = nullptr;
  Button* confirm_yes_ = nullptr;
  Button* confirm_no_ = nullptr;
  Sprite* save_mark_ = nullptr;
  TextureButton* magic_button_ = nullptr;
};

}  // namespace zk
