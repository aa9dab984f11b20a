/*
 * Plays a conversation line by line. After loadData() and start(), next() advances the index and
 * launches showLine() or, past the end, finish(). Those coroutines wait on one shared Tween, and a
 * generation counter tells a coroutine that a newer turn has replaced it. Keys, clicks and
 * automatic turning meet in on_next_pressed(), which calls next() directly in a local game; in a
 * network game the host sends a message instead, and the page turns when processNext() receives
 * the relay.
 */
#include "element/UI/dialogue.h"

#include <algorithm>
#include <cmath>

#include "element/net_sender.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/render/canvas.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/base_button.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"

namespace zk {

namespace {

constexpr Color kInk = Color::rgb8(0x3a, 0x28, 0x33);
constexpr Color kNameInk = Color::rgb8(0xff, 0xfa, 0xf0);
constexpr Vec2 kPanelRest{330.0, 1010.0};
constexpr Vec2 kPanelSize{1900.0, 380.0};
constexpr double kTabHeight = 80.0;
// Name boxes use panel coordinates, so a negative y puts them in the tab above the panel's top
// edge. The right box mirrors the left: 1900 - 160 - 460 = 1280.
constexpr Rect kLeftNameBox{160.0, -kTabHeight, 460.0, kTabHeight};
constexpr Rect kRightNameBox{1280.0, -kTabHeight, 460.0, kTabHeight};
constexpr Rect kTextBox{170.0, 46.0, 1560.0, 290.0};
constexpr Vec2 kArrowRest{1815.0, 318.0};
// Under the text, left of the arrow.
constexpr Rect kHostTurnsBox{880.0, 304.0, 880.0, 50.0};
// The portraits lie evenly about the panel's middle: (250 + 2310) / 2 = 1280 = 330 + 1900 / 2.
constexpr Vec2 kLeftPortrait{250.0, 1070.0};
constexpr Vec2 kRightPortrait{2310.0, 1070.0};
constexpr Vec2 kPortraitBox{440.0, 440.0};

// A portrait fitted into a fixed box whatever the picture's own size (the animals' frames and
// the octopus differ a lot), keeping its proportions.
class RoleDrawing : public Sprite {
 public:
  explicit RoleDrawing(std::string name) : Sprite(std::move(name)) {}
  // The size is worked out at draw time because the canvas is what knows the picture's natural
  // size. A 220 x 880 picture gets min(2.0, 0.5) = 0.5 and is drawn at 110 x 440; small pictures
  // are enlarged the same way. With a zero natural size the earlier size stays.
  void draw(Canvas& canvas) override {
    Vec2 natural = canvas.picture_size(picture());
    if (natural.x > 0.0 && natural.y > 0.0) {
      double s = std::min(kPortraitBox.x / natural.x, kPortraitBox.y / natural.y);
      set_size({natural.x * s, natural.y * s});
    }
    Sprite::draw(canvas);
  }
};

Label* make_name_label(Node& parent, const std::string& name, Rect box) {
  auto* l = parent.add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(46);
  l->set_color(kNameInk);
  l->set_align(Label::Align::kCenter);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

}  // namespace

// Returns a reference to a member, so the StoryText must outlive its use. For "fr" with an empty
// English text the result is the Chinese one; if both are empty it is an empty string.
const std::string& StoryText::in(std::string_view language) const {
  const std::string& wanted = language == "zh" ? zh : en;
  if (!wanted.empty()) return wanted;
  return language == "zh" ? en : zh;
}

Dialogue::Dialogue() : CanvasLayer("Dialogue", kLayer) {
  set_pause_mode(PauseMode::kStop);

  mask_ = add<ColorRect>("MaskLayer");
  mask_->set_color({0.0, 0.0, 0.0, 0.22});

  panel_ = add<Node2D>("ContentPanel");
  panel_->set_position(kPanelRest);
  frame_left_ = panel_->add<Sprite>("PanelFrameLeft", kFrameLeftPicture);
  frame_right_ = panel_->add<Sprite>("PanelFrameRight", kFrameRightPicture);
  for (Sprite* frame : {frame_left_, frame_right_}) {
    frame->set_centered(false);
    // The frame pictures include the name tab, so they start kTabHeight above the panel and are
    // 380 + 80 = 460 high.
    frame->set_position({0.0, -kTabHeight});
    frame->set_size({kPanelSize.x, kPanelSize.y + kTabHeight});
  }
  left_name_ = make_name_label(*panel_, "LeftNameLabel", kLeftNameBox);
  right_name_ = make_name_label(*panel_, "RightNameLabel", kRightNameBox);

  content_label_ = panel_->add<Label>("ContentLabel");
  content_label_->set_position(kTextBox.position());
  content_label_->set_size(kTextBox.size());
  content_label_->set_wrap(true);
  content_label_->set_color(kInk);
  content_label_->set_font_size(kFontSizeEn);

  // A guest of a network game cannot turn the pages: a line at the panel's foot says who does.
  host_turns_label_ = panel_->add<Label>("HostTurnsLabel");
  host_turns_label_->set_position(kHostTurnsBox.position());
  host_turns_label_->set_size(kHostTurnsBox.size());
  host_turns_label_->set_font_size(36);
  host_turns_label_->set_color(Color::rgb8(0x7a, 0x5c, 0x66));
  host_turns_label_->set_align(Label::Align::kRight);
  host_turns_label_->set_valign(Label::VAlign::kCenter);
  host_turns_label_->set_key("dialogue_host_turns_pages");
  host_turns_label_->hide();

  next_indicator_ = panel_->add<BaseButton>("NextIndicator");
  // The button spans the whole panel, so a click anywhere on it counts. The arrow is its child and
  // is shown and hidden along with it.
  next_indicator_->set_rect({0.0, 0.0, kPanelSize.x, kPanelSize.y});
  next_indicator_->set_focusable(false);  // keys are read below, so accept never counts twice
  arrow_ = next_indicator_->add<Sprite>("Arrow", kArrowPicture);
  arrow_->set_position(kArrowRest);
  arrow_->set_size({72.0, 60.0});

  // The characters' pictures face left: the left speaker is mirrored to face the panel.
  left_drawing_ = add<RoleDrawing>("LeftRoleDrawing");
  left_drawing_->set_position(kLeftPortrait);
  left_drawing_->set_flip_picture(true);
  right_drawing_ = add<RoleDrawing>("RightRoleDrawing");
  right_drawing_->set_position(kRightPortrait);

  tween_ = add<Tween>("Tween");
  sound_player_ = add<SoundPlayer>("SoundPlayer");
  sound_player_->set_loop(true);

  panel_rest_ = kPanelRest;
  left_rest_ = kLeftPortrait;
  right_rest_ = kRightPortrait;
  arrow_rest_ = kArrowRest;
  hide();
}

// clearData() here drops whatever was loaded earlier, so loadData() has to come after the node is
// ready.
void Dialogue::_ready() {
  applyRole();
  next_indicator_->pressed.connect(this, [this] { on_next_pressed(); });
  clearData();
  log("Dialogue ready");
}

// Runs in _ready() and again in start(), because whether this device is a guest can change between
// conversations.
void Dialogue::applyRole() {
  bool guest = isGuest();
  arrow_->set_picture(guest ? kGuestArrowPicture : kArrowPicture);
  next_indicator_->set_disabled(guest);
  host_turns_label_->set_visible(guest);
}

// Without a context or a GameWorkflow the answer is false, so the device turns its own pages.
bool Dialogue::isGuest() const {
  Context* ctx = context();
  auto* wf = ctx ? ctx->find<GameWorkflow>() : nullptr;
  return wf && wf->is_network_game && !wf->is_room_host;
}

// The settings take precedence over the translation table. Any code other than "zh" becomes "en",
// so callers have two cases to handle.
std::string Dialogue::currentLanguage() const {
  Context* ctx = context();
  if (ctx) {
    if (auto* gs = ctx->find<GlobalSetting>()) return gs->setting.language == "zh" ? "zh" : "en";
    if (auto* tr = ctx->find<Translation>()) return tr->locale() == "zh" ? "zh" : "en";
  }
  return "en";
}

int Dialogue::fontSizeFor(std::string_view language) {
  return language == "zh" ? kFontSizeZh : kFontSizeEn;
}

void Dialogue::loadData(RoleMap role_data, DialogueContent content_data) {
  log("Dialogue loadData");
  clearData();
  role_map_ = std::move(role_data);
  content_list_ = std::move(content_data);
}

// Clears the data but leaves the state and the generation alone; a running coroutine is not
// stopped by it.
void Dialogue::clearData() {
  log("Dialogue clearData");
  content_index_ = -1;
  content_label_->set_shown_fraction(0.0);
  role_map_.clear();
  content_list_.clear();
}

void Dialogue::start() {
  log("Dialogue start, lines: {}", content_list_.size());
  // Makes any coroutine left from an earlier conversation stale, so it cannot hide the panel or
  // emit the signal in the middle of this one.
  ++generation_;
  tween_->remove_all();
  sound_player_->stop();
  applyRole();
  // finish() leaves the panel lowered, and an empty phase goes straight to finish() without
  // showLine() placing it.
  panel_->set_position(panel_rest_);
  content_index_ = -1;
  state_ = State::kShowing;
  show();
  next();
}

// Accepts a turn just in kShowing, so a late relay during the closing slide cannot start finish()
// twice. With three lines the index goes 0, 1, 2, and the fourth call sets it to 3 and closes the
// panel.
void Dialogue::next(int /*index*/) {
  if (state_ != State::kShowing) {
    log("Dialogue next, ignored: no dialogue is showing");
    return;
  }
  log("Dialogue next");
  // A turn relayed while the line before still slides or types drops the rest of it.
  uint64_t generation = ++generation_;
  tween_->remove_all();
  sound_player_->stop();
  busy_ = false;
  typing_ = false;
  content_label_->set_shown_fraction(0.0);
  next_indicator_->hide();
  ++content_index_;
  if (content_index_ >= static_cast<int>(content_list_.size())) {
    content_index_ = static_cast<int>(content_list_.size());
    state_ = State::kFinishing;
    run(finish(generation));
    return;
  }
  run(showLine(generation));
}

Task Dialogue::showLine(uint64_t generation) {
  busy_ = true;
  panel_->hide();
  // This reference points into content_list_, which loadData() or clearData() may empty while the
  // coroutine waits. Use it before the first co_await and not after.
  const DialogueLine& line = content_list_[static_cast<size_t>(content_index_)];
  auto it = role_map_.find(line.role);
  std::string portrait = it != role_map_.end() ? it->second : std::string{};
  if (it == role_map_.end()) log("Dialogue next, role without portrait: {}", line.role);

  bool right = line.side == RoleRight;
  Sprite* drawing = right ? right_drawing_ : left_drawing_;
  Vec2 rest = right ? right_rest_ : left_rest_;
  Label* name = right ? right_name_ : left_name_;
  frame_left_->set_visible(!right);
  left_name_->set_visible(!right);
  left_drawing_->set_visible(!right);
  frame_right_->set_visible(right);
  right_name_->set_visible(right);
  right_drawing_->set_visible(right);
  drawing->set_picture(portrait);
  // The role string serves twice: as the key to the portrait above and as the translation key of
  // the name.
  name->set_key(line.role);

  // Portraits move inward from their own side: the left one from x = 200 to 250, the right one
  // from 2360 to 2310.
  double slide = right ? kPortraitSlide : -kPortraitSlide;
  drawing->set_position({rest.x + slide, rest.y});
  tween_->interpolate([drawing, rest](double x) { drawing->set_position({x, rest.y}); },
                      rest.x + slide, rest.x, kSlideTime, Trans::kSine, Ease::kInOut);

  std::string language = currentLanguage();
  content_label_->set_font_size(fontSizeFor(language));
  content_label_->set_text(line.text.in(language));
  content_label_->set_shown_fraction(0.0);

  Vec2 rest_panel = panel_rest_;
  panel_->set_position({rest_panel.x, rest_panel.y + kPanelRise});
  panel_->show();
  Node2D* panel = panel_;
  tween_->interpolate([panel, rest_panel](double y) { panel->set_position({rest_panel.x, y}); },
                      rest_panel.y + kPanelRise, rest_panel.y, kSlideTime, Trans::kSine,
                      Ease::kInOut);
  // One wait covers both the portrait and the panel, which slide for the same 0.3 seconds.
  co_await tween_->all_finished();
  // A newer turn may have begun during the wait; going on would then start typing over its line.
  // The same check follows every wait in these coroutines.
  if (generation != generation_) co_return;

  sound_player_->play(kTypingSound);
  // The time grows with the text, so the pace stays even: 40 characters take 0.05 * 40 = 2
  // seconds.
  double typing = kTextAppearInterval * content_label_->character_count();
  Label* label = content_label_;
  typing_ = true;
  typing_id_ = tween_->interpolate([label](double f) { label->set_shown_fraction(f); }, 0.0, 1.0, typing,
                                   Trans::kLinear, Ease::kInOut);
  co_await tween_->all_finished();
  if (generation != generation_) co_return;

  typing_ = false;
  sound_player_->stop();
  // Must be cleared before the automatic turn below, since on_next_pressed() ignores calls while
  // busy_ is set.
  busy_ = false;
  // This clock drives both the arrow's bobbing and the self-turn delay, so the delay counts from
  // the moment the line is complete.
  arrow_time_ = 0.0;
  next_indicator_->show();
  if (auto_advance_ && !isGuest()) on_next_pressed();
}

Task Dialogue::finish(uint64_t generation) {
  log("Dialogue finish");
  Vec2 from = panel_->position();
  Node2D* panel = panel_;
  tween_->interpolate([panel, from](double y) { panel->set_position({from.x, y}); }, from.y,
                      from.y + kPanelDrop, kSlideTime, Trans::kSine, Ease::kInOut);
  co_await tween_->all_finished();
  // If start() was called during the slide, hiding the player now would close the new
  // conversation.
  if (generation != generation_) co_return;
  state_ = State::kIdle;
  hide();
  dialogue_finished.emit();  // last: a listener may start the next phase right here
}

// Presses during the slide or the typing are dropped here, whatever their source. The guest check
// below also holds for direct calls, which the disabled button does not stop.
void Dialogue::on_next_pressed() {
  log("Dialogue on_next_pressed");
  if (state_ != State::kShowing || busy_) return;
  Context* ctx = context();
  auto* wf = ctx ? ctx->find<GameWorkflow>() : nullptr;
  if (!wf || !wf->is_network_game) {
    next();
    return;
  }
  if (isGuest()) return;
  // Every device, this one included, turns the page when the room server relays it; until then
  // the arrow goes away so a second press cannot turn two pages.
  next_indicator_->hide();
  sendNext(DialogueNextData{});
}

// Sends and does nothing else: the page does not move on this device until the relay reaches
// processNext().
void Dialogue::sendNext(const DialogueNextData& dialogue_next_data) {
  Context* ctx = context();
  NetSender* sender = ctx ? ctx->find<NetSender>() : nullptr;
  if (!sender) {
    log("Dialogue sendNext, failed: no network hub");
    return;
  }
  sender->send(API_DIALOGUE_NEXT, dialogue_next_data);
}

void Dialogue::processNext(const DialogueNextData& dialogue_next_data) {
  log("Dialogue processNext, index: {}", dialogue_next_data.index);
  next();
}

void Dialogue::processNext(const nlohmann::json& dialogue_next_data) {
  // Whatever "index" holds, a relayed turn moves on by one line.
  auto data = DialogueNextData::from_json(nlohmann::ordered_json(dialogue_next_data));
  processNext(data ? *data : DialogueNextData{});
}

// Finishes the typing through the tween and not by setting the label directly, because showLine()
// is waiting on that tween and does the remaining work: stopping the sound, clearing the flags and
// showing the arrow.
void Dialogue::showWholeLine() {
  if (!typing_ || !tween_->has(typing_id_)) return;
  log("Dialogue showWholeLine");
  tween_->remove(typing_id_);
  Label* label = content_label_;
  double shown = label->shown_fraction();
  // A last, instant step ends the typing as its own end would.
  typing_id_ = tween_->interpolate([label](double f) { label->set_shown_fraction(f); }, shown, 1.0, 1e-6,
                                   Trans::kLinear, Ease::kInOut);
}

void Dialogue::_process(double delta) {
  Context* ctx = context();
  auto* input = ctx ? ctx->find<InputMap>() : nullptr;
  auto next_pressed = [input] {
    return input && (input->is_action_just_pressed(actions::kUiAccept) ||
                     input->is_action_just_pressed(actions::kUiDown) ||
                     input->is_action_just_pressed(actions::kFlyJ));
  };
  // The return keeps one press from both completing the line and turning the page. There is no
  // guest check, so a guest can complete its own text too. During the slide typing_ is still
  // false, and a press has no effect.
  if (state_ == State::kShowing && typing_ && (auto_advance_ || next_pressed())) {
    showWholeLine();
    return;
  }
  // Hiding the indicator also stops this branch, so a host waiting for the relay does not send the
  // turn again on each frame.
  if (!next_indicator_->visible() || state_ != State::kShowing || busy_) return;
  arrow_time_ += delta;
  // Moves the arrow up to 8 units either way, one full swing in about 2 * pi / 6 = 1.05 seconds.
  arrow_->set_position({arrow_rest_.x, arrow_rest_.y + 8.0 * std::sin(arrow_time_ * 6.0)});
  // Placed after the arrow's movement so that a guest's arrow still bobs while keys and timers are
  // ignored.
  if (isGuest()) return;
  if (auto_advance_ || next_pressed() || (turns_itself_ && arrow_time_ >= kSelfTurnSeconds)) on_next_pressed();
}

}  // namespace zk
