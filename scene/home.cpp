/*
 * Runs the home screen, from the greeting of a first visit to the menu and the pages opened from
 * it. _ready() builds the picture from back to front, connects the buttons and then shows either
 * the greeting or the menu, depending on a flag kept in GameWorkflow so that it outlives this
 * scene. Fades and idle motion are coroutines that wait on tweens, many of them on the shared
 * tween_. Raw input events matter only to the greeting; after that _process() polls the actions
 * for sounds and for Escape, which presses the same buttons a player would.
 */
#include "scene/home.h"

#include <array>
#include <cmath>
#include <numbers>

#include "element/UI/credits.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/platform/window.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/text/utf8.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/panel.h"
#include "global/advert_plugin.h"
#include "global/game_workflow.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/scene_transition.h"
#include "global/setting.h"

namespace zk {
namespace {

constexpr Color kInk = Color::rgb8(58, 40, 51);  // the outline plum of every picture
constexpr Color kPaper = Color::rgb8(255, 248, 232);
// The title letters take these in turn, and the fifth coloured letter starts again at the first.
constexpr std::array<Color, 4> kSeatColours{Color::rgb8(255, 111, 168), Color::rgb8(74, 163, 255),
                                            Color::rgb8(255, 210, 63), Color::rgb8(76, 208, 122)};

constexpr Vec2 kTitleOrigin{150.0, 110.0};
constexpr int kTitleLatinSize = 230;
constexpr int kTitleHanSize = 210;
// The drawn titles are a little larger than the room above the subtitle: shown at this scale.
constexpr double kTitlePictureScale = 0.82;
// The height is left at 0 because the menu's height comes from its buttons; buildMenu() fits the
// plate to it through the resized signal.
constexpr Rect kMenuRect{1820.0, 360.0, 560.0, 0.0};
constexpr double kMenuButtonHeight = 112.0;
constexpr Vec2 kQuitPanelSize{1080.0, 560.0};
constexpr double kGreetingY = 1190.0;
// The hot-air balloon sails in the gap between the drawn title's end and the menu, never over
// either.
constexpr double kHotAirScale = 0.45;
constexpr Vec2 kHotAirPlace{1610.0, 330.0};
constexpr double kHotAirSway = 50.0;
// Serves as both the amplitude of the rotation in drift() and the range declared there, so the two
// stay equal.
constexpr double kDriftTurn = 0.05;  // radians either way

// Places a control scaled by `k` about the centre of `home`.
void scaleAbout(Control* c, const Rect& home, double k) {
  // Scaling keeps the top left corner in place, so the control is also moved by half of the size
  // it loses. The quit panel of 1080 by 560 at k = 0.5 shifts by 270 and 140, which keeps its
  // centre still.
  c->set_scale({k, k});
  c->set_position({home.x + home.w * (1.0 - k) / 2.0, home.y + home.h * (1.0 - k) / 2.0});
}

Rect centredRect(Vec2 size) {
  return {(Control::kFieldWidth - size.x) / 2.0, (Control::kFieldHeight - size.y) / 2.0, size.x, size.y};
}

Button* menuButton(Node& parent, const char* name, const char* key) {
  auto* b = parent.add<Button>(name, key);
  b->set_size({kMenuRect.w, kMenuButtonHeight});
  b->set_font_size(56);
  return b;
}

}  // namespace

Home::Home() : Node2D("Home") {}

// --- Building ------------------------------------------------------------------------------

void Home::buildBackground() {
  // buildTitle() and buildFloaters() look this node up by name and use the result unchecked, so it
  // has to be built before them.
  auto* background = add<Node2D>("Background");
  auto* sky = background->add<ColorRect>("Sky");
  sky->set_color(Color::rgb8(159, 216, 255));
  background->add<Sprite>("Backdrop", "background/meadow/backdrop.svg")->set_centered(false);

  auto* hot_air = background->add<Sprite>("HotAirBalloon", "background/meadow/hot_air_balloon.svg");
  hot_air->set_scale({kHotAirScale, kHotAirScale});
  hot_air->set_position(kHotAirPlace);
  // The coroutine takes the sprite's position as the centre of its path, so the place must be set
  // before this call.
  run(sailHotAirBalloon(hot_air));
}

void Home::buildTitle() {
  game_title_ = find_as<Node2D>("Background")->add<Node2D>("GameTitle");
  game_title_->set_position(kTitleOrigin);
  // The key holder: the letters are drawn one by one from its text.
  title_label_ = game_title_->add<Label>("Title");
  title_label_->set_key("game_title");
  // The label stays hidden for good: it only turns the key into text, which rebuildTitleLetters()
  // reads.
  title_label_->hide();
  title_letters_ = game_title_->add<Node2D>("Letters");
  // The drawn title for the languages that have one; the letters stand in for the others.
  auto* picture = game_title_->add<Sprite>("Picture");
  picture->set_centered(false);
  picture->set_scale({kTitlePictureScale, kTitlePictureScale});
  picture->hide();
  subtitle_label_ = game_title_->add<Label>("Subtitle");
  subtitle_label_->set_position({20.0, 285.0});
  subtitle_label_->set_font_size(64);
  subtitle_label_->set_color(kPaper);
  subtitle_label_->set_outline(kInk, 8);

  // The whole title breathes gently; each letter bobs on its own phase.
  auto* title_tween = game_title_->add<Tween>("TitleTween");
  // The lambda captures nothing and takes its pointers as parameters on purpose. Parameters are
  // copied into the coroutine's frame, whereas captures would live in the temporary lambda, which
  // is gone once this statement ends while the loop is still running.
  run([](Home* self, Tween* tw) -> Task {
    for (;;) {
      Tween::Id id = tw->interpolate(
          [self](double t) {
            if (auto* picture = self->game_title_->find_as<Sprite>("Picture"))
              picture->set_position({0.0, -10.0 * std::sin(2.0 * std::numbers::pi * t)});
            // Fetched anew on each step, because rebuildTitleLetters() replaces title_letters_
            // when the text changes and a kept pointer would dangle.
            auto& letters = self->title_letters_->children();
            for (size_t i = 0; i < letters.size(); ++i) {
              auto* letter = static_cast<Node2D*>(letters[i].get());
              // Each letter trails the one before by 0.11 of a turn. Letter 0 is at its highest,
              // 14 up, at t = 0.25, and letter 1 gets there at t = 0.36, about a third of a second
              // later in a loop of 3.2 s. A whole turn per loop makes the end meet the next start.
              double phase = 2.0 * std::numbers::pi * (t - 0.11 * static_cast<double>(i));
              // Only y moves; x belongs to the layout made by rebuildTitleLetters().
              letter->set_position({letter->position().x, -14.0 * std::sin(phase)});
              letter->set_rotation(0.035 * std::sin(phase + 1.3));
            }
          },
          0.0, 1.0, 3.2, Trans::kLinear);
      co_await tw->finished(id);
    }
  }(this, title_tween));
}

// Called every frame, so it has to be cheap when nothing changed: the text last built is
// remembered and an equal one returns at once.
void Home::rebuildTitleLetters() {
  const std::string& text = title_label_->text();
  if (text == built_title_text_) return;
  built_title_text_ = text;
  // The old letters go at the end of the frame; the new ones take their place at once.
  title_letters_->queue_free();
  title_letters_ = game_title_->add<Node2D>("Letters");
  // A new child goes to the end of the list, after the subtitle. Index 1 is the slot right after
  // the hidden label, where the first letters node was added.
  game_title_->move_child(title_letters_, 1);
  // The fresh node must take over the current choice between picture and letters, or a change of
  // text would show letters over a drawn title.
  if (auto* picture = game_title_->find_as<Sprite>("Picture")) title_letters_->set_visible(!picture->visible());

  std::vector<std::string> letters;
  // Splits the text into whole UTF-8 characters, since cutting between bytes would break every
  // glyph beyond ASCII. Two Han characters of three bytes each start at offsets 0 and 3. The loop
  // needs a length of at least 1 to move forward.
  for (size_t i = 0; i < text.size();) {
    size_t n = utf8::sequence_length(text, i);
    letters.push_back(text.substr(i, n));
    i += n;
  }
  // The first character decides for the whole title: one byte means Latin, more means the Han size
  // and spacing.
  bool latin = !letters.empty() && letters[0].size() == 1;
  int size = latin ? kTitleLatinSize : kTitleHanSize;
  double x = 0.0;
  int colour = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    const std::string& glyph = letters[i];
    auto* letter = title_letters_->add<Node2D>("Letter" + std::to_string(i));
    letter->set_position({x, 0.0});
    auto* shadow = letter->add<Label>("Shadow", glyph);
    shadow->set_font_size(size);
    shadow->set_color(kInk);
    shadow->set_outline(kInk, 14);
    shadow->set_position({8.0, 12.0});
    auto* face = letter->add<Label>("Face", glyph);
    face->set_font_size(size);
    face->set_color(kSeatColours[static_cast<size_t>(colour) % kSeatColours.size()]);
    face->set_outline(kInk, 12);
    // A space does not use up a colour, so in "AB C" the letters take colours 0, 1 and 2.
    if (glyph != " ") ++colour;
    double w = face->text_size().x;
    // When the label measures no width, an estimate keeps the letters from piling up. A Latin
    // letter then counts as 230 * 0.62 = 142.6 wide and the next one starts 146.6 further on.
    if (w <= 0.0) w = size * (latin ? 0.62 : 1.0);
    x += w + (latin ? 4.0 : 12.0);
  }
}

void Home::buildFloaters() {
  struct Floater {
    const char* name;
    const char* frames;
    const char* animation;
    const char* balloon_colour;
    Vec2 place;
    bool face_right;
    double period;
  };
  // The periods differ so that the three never settle into one rhythm. The flag face_right is
  // handed on as a horizontal flip.
  constexpr std::array<Floater, 3> kFloaters{{
      {"Bear", "actor/bear.frames.json", "bear_glide", "pink", {480.0, 980.0}, true, 4.2},
      {"Fox", "actor/fox.frames.json", "fox_fly", "blue", {1000.0, 850.0}, true, 3.4},
      {"Pig", "actor/pig.frames.json", "pig_glide", "yellow", {1480.0, 1010.0}, false, 4.8},
  }};
  auto* floaters = find_as<Node2D>("Background")->add<Node2D>("Floaters");
  double phase = 0.0;
  for (const Floater& f : kFloaters) {
    auto* body = floaters->add<Node2D>(f.name);
    body->set_position(f.place);
    body->set_scale({1.7, 1.7});
    body->set_flip_h(f.face_right);
    for (bool left : {true, false}) {
      auto* balloon = body->add<AnimatedSprite>(left ? "LeftBalloon" : "RightBalloon");
      balloon->set_frames_path("actor/balloon.frames.json");
      balloon->set_position(left ? Vec2{-40.0, -34.0} : Vec2{38.0, -34.0});
      // The animation name is put together from its parts, for instance
      // "pink_left_balloon_normal", so the colours in the table must match the names in the
      // balloon's frames file.
      balloon->play(fmt::format("{}_{}_balloon_normal", f.balloon_colour, left ? "left" : "right"));
    }
    auto* sprite = body->add<AnimatedSprite>("AnimatedSprite");
    sprite->set_frames_path(f.frames);
    sprite->set_position({4.0, 0.0});
    sprite->play(f.animation);
    // Of the three only "fox_fly" matches; its animation is slowed to 0.6 of its speed.
    if (std::string_view(f.animation).ends_with("_fly")) sprite->set_speed_scale(0.6);
    // The starting phases are 0, 0.37 and 0.74 of a turn, so the actors begin at different
    // heights.
    run(drift(body, 34.0, 26.0, f.period, phase));
    phase += 0.37;
  }
}

void Home::buildMenu() {
  // _ready() must have added the "UI" control by now; the pointer is used unchecked.
  auto* ui = find_as<Control>("UI");
  auto* plate = ui->add<Panel>("MenuPlate");
  // The plate reaches 50 beyond the menu on each side. Its height here is only a first value,
  // replaced when the menu reports its size.
  plate->set_rect({kMenuRect.x - 50.0, kMenuRect.y - 50.0, kMenuRect.w + 100.0, 920.0});
  plate->set_color(Color{0.12, 0.16, 0.30, 0.42});
  plate->set_border(Color{1.0, 1.0, 1.0, 0.55}, 6.0);
  plate->set_mouse_filter(Control::MouseFilter::kIgnore);

  auto* menu = ui->add<VBoxContainer>("MainMenu");
  menu->set_rect(kMenuRect);
  menu->set_separation(24.0);
  main_menu_ = menu;
  local_game_button_ = menuButton(*menu, "LocalGameButton", "home_local_game");
  network_game_button_ = menuButton(*menu, "NetworkGameButton", "home_network_game");
  credits_button_ = menuButton(*menu, "CreditsButton", "home_credits");
  encourage_button_ = menuButton(*menu, "EncourageButton", "home_encourage");
  setting_button_ = menuButton(*menu, "SettingButton", "home_setting");
  quit_button_ = menuButton(*menu, "QuitButton", "home_quit");
  // The plate follows the menu's height (the advert button may be hidden).
  menu->resized.connect(this, [plate, menu] {
    // The extra 100 is the margin of 50 above and below. Six buttons of 112 with five gaps of 24
    // make 792, so the plate becomes 892; with the advert button gone it is 656 and 756.
    plate->set_size({plate->size().x, menu->size().y + 100.0});
  });

  greeting_label_ = ui->add<Label>("GreetingLabel");
  greeting_label_->set_key("home_greeting_key");
  greeting_label_->set_position({0.0, kGreetingY});
  greeting_label_->set_size({Control::kFieldWidth, 140.0});
  greeting_label_->set_font_size(76);
  greeting_label_->set_align(Label::Align::kCenter);
  greeting_label_->set_valign(Label::VAlign::kCenter);
  greeting_label_->set_color(kPaper);
  greeting_label_->set_outline(kInk, 12);
  // The pulse runs for as long as the scene does, also while the greeting is hidden. It uses
  // tween_, which _ready() therefore creates before the building starts.
  run(pulseGreeting());
}

void Home::buildQuitDialog() {
  auto* ui = find_as<Control>("UI");
  quit_dialog_ = ui->add<Control>("QuitDialog");
  quit_dialog_->set_rect({0.0, 0.0, Control::kFieldWidth, Control::kFieldHeight});
  // The dialog covers the whole field and holds both the shade and the panel, so showing or hiding
  // this one node handles them together.
  quit_dialog_->set_modal(true);
  quit_dialog_->add<ColorRect>("Shade")->set_color(Color{0.03, 0.04, 0.10, 0.55});
  auto* panel = quit_dialog_->add<Panel>("DialogPanel");
  panel->set_rect(centredRect(kQuitPanelSize));
  panel->set_color(kPaper);
  panel->set_border(kInk, 8.0);
  quit_panel_ = panel;
  auto* question = panel->add<Label>("Question");
  question->set_key("home_quit_question");
  question->set_position({60.0, 60.0});
  question->set_size({kQuitPanelSize.x - 120.0, 250.0});
  question->set_font_size(64);
  question->set_wrap(true);
  question->set_align(Label::Align::kCenter);
  question->set_valign(Label::VAlign::kCenter);
  question->set_color(kInk);
  confirm_button_ = panel->add<Button>("ConfirmButton", "home_quit_confirm");
  confirm_button_->set_rect({90.0, 360.0, 420.0, 120.0});
  confirm_button_->set_font_size(54);
  cancel_button_ = panel->add<Button>("CancelButton", "home_quit_cancel");
  // The buttons sit evenly in the width of 1080: a margin of 90, a button of 420, a gap of 60, the
  // second button and 90 again.
  cancel_button_->set_rect({570.0, 360.0, 420.0, 120.0});
  cancel_button_->set_font_size(54);
}

// The credits page, on a layer of its own above the menu; Escape presses its back button.
void Home::buildCredits() {
  auto* credits = Credits::addTo(*this);
  // Kept under a more general type; on_credits_button_pressed() casts it back, so nothing but a
  // Credits may be stored here.
  credits_ = credits;
  credits_back_button_ = credits->backButton();
  credits_back_button_->pressed.connect(this, [this] {
    // A press that arrives while the page is hidden makes no sound.
    if (credits_back_button_->is_visible_in_tree()) playClick();
  });
}

// --- Entry ---------------------------------------------------------------------------------

void Home::_ready() {
  // The context itself is required, but the services found in it are optional: each is tested
  // before use, so the screen also comes up without a workflow, settings or input.
  Context* ctx = context();
  auto* wf = ctx->find<GameWorkflow>();
  auto* gs = ctx->find<GlobalSetting>();
  input_ = ctx->find<InputMap>();

  effect_player_ = add<SoundPlayer>("EffectPlayer");
  tween_ = add<Tween>("Tween");
  buildBackground();
  buildTitle();
  buildFloaters();
  // Added after the background, and the dialog after the menu, so that later layers lie above
  // earlier ones.
  auto* ui = add<Control>("UI");
  ui->set_full_rect();
  ui->set_mouse_filter(Control::MouseFilter::kIgnore);
  buildMenu();
  buildQuitDialog();
  buildCredits();

  // 1. Entering the home screen ends whatever game was in progress.
  if (wf) {
    wf->cur_game_scene = GameScene::HOME;
    wf->resetGame();
  }
  // 2. The title for the language.
  chooseGameTitle(gs ? gs->setting.language : std::string());
  // 3. The greeting fits the device.
  if (auto* util = ctx->find<GlobalUtil>()) {
    if (util->isDesktop())
      greeting_label_->set_key("home_greeting_key");
    else if (util->isMobile())
      greeting_label_->set_key("home_greeting_touch");
  }
  // 4. Greeting or menu.
  bool after_greeting = wf && wf->after_greeting;
  quit_dialog_->hide();
  // Greeting and menu exclude each other. Without a workflow nothing remembers an earlier visit,
  // so the greeting shows.
  greeting_label_->set_visible(!after_greeting);
  main_menu_->set_visible(after_greeting);
  // The plate is a sibling of the menu, not its child, so it has to be shown and hidden along with
  // it.
  find_as<Control>("UI/MenuPlate")->set_visible(after_greeting);
  // 5. Buttons and notifications.
  local_game_button_->pressed.connect(this, [this] { on_local_game_button_pressed(); });
  network_game_button_->pressed.connect(this, [this] { on_network_game_button_pressed(); });
  credits_button_->pressed.connect(this, [this] { on_credits_button_pressed(); });
  encourage_button_->pressed.connect(this, [this] { on_encourage_button_pressed(); });
  setting_button_->pressed.connect(this, [this] { on_setting_button_pressed(); });
  quit_button_->pressed.connect(this, [this] { on_quit_button_pressed(); });
  confirm_button_->pressed.connect(this, [this] { on_confirm_button_pressed(); });
  cancel_button_->pressed.connect(this, [this] { on_cancel_button_pressed(); });
  if (auto* t = ctx->find<SceneTransition>()) t->setting_hide.connect(this, [this] { on_setting_hide(); });
  if (input_) input_->event_received.connect(this, [this](const InputEvent& e) { on_input_event(e); });
  // 6. The advert button exists only where adverts do.
  encourage_button_->set_visible(wf && wf->advertsEnabled());
  // 7. Gamepads.
  if (input_) {
    std::vector<std::string> pads;
    for (int id : input_->get_connected_joypads()) pads.push_back(input_->joypad_name(id));
    log("Home connected joypads: [{}]", fmt::join(pads, ", "));
  }
  if (wf) wf->detectGamepads();
  // 8. Focus.
  local_game_button_->grab_focus();
  // 9. The home theme.
  if (wf && (!gs || gs->setting.music)) wf->playMusic();
  // 10. The first visit fades in before the greeting shows.
  if (!after_greeting) {
    // on_input_event() wants both this flag and a visible label. Hiding the label here makes it
    // ignore keys pressed during the fade; fadeInScreen() shows the label once the fade is over.
    greeting_pending_ = true;
    greeting_label_->hide();
    set_opacity(0.0);
    run(fadeInScreen());
  }
  log("Home ready");
}

// Any language other than the two known ones, the empty string included, leaves the previous
// choice as it is. On the first call that means no drawn title, and the letters spell the text of
// "game_title".
void Home::chooseGameTitle(const std::string& language) {
  if (language == LanguageZH) {
    title_language_ = language;
    title_label_->set_key("home_title_zh");
    subtitle_label_->set_key("home_subtitle_zh");
  } else if (language == LanguageEN) {
    title_language_ = language;
    title_label_->set_key("home_title_en");
    subtitle_label_->set_key("home_subtitle_en");
  }
  // "zh" and "en" are drawn as pictures when the pictures are there; otherwise, and for the
  // scene's own title, the letters spell the key's text.
  auto* picture = game_title_->find_as<Sprite>("Picture");
  // For example "en" leads to "ui/title/title_en.svg". An empty path means letters.
  std::string drawn = title_language_.empty() ? std::string() : "ui/title/title_" + title_language_ + ".svg";
  const auto* assets = context() ? context()->find<AssetLocator>() : nullptr;
  if (!drawn.empty() && !(assets && assets->exists(drawn))) {
    log("Home chooseGameTitle, picture missing: {}, the title is drawn as letters", drawn);
    drawn.clear();
  }
  picture->set_picture(drawn);
  // Must be set before rebuildTitleLetters(), which copies the picture's visibility to new
  // letters.
  picture->set_visible(!drawn.empty());
  rebuildTitleLetters();
  title_letters_->set_visible(drawn.empty());  // the letters may not have been rebuilt
}

// --- Greeting ------------------------------------------------------------------------------

Task Home::fadeInScreen() {
  Tween::Id id = tween_->interpolate([this](double a) { set_opacity(a); }, 0.0, 1.0, kFadeInSeconds,
                                     Trans::kSine, Ease::kInOut);
  co_await tween_->finished(id);
  if (greeting_pending_) greeting_label_->show();
}

Task Home::pulseGreeting() {
  for (;;) {
    // A gentle heartbeat about the line's centre.
    Tween::Id id = tween_->interpolate(
        [this](double t) {
          // The scale goes from 1 at t = 0 to 1.045 at t = 0.5 and back to 1 at t = 1, so the
          // loops join without a jump.
          double k = 1.0 + 0.045 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t));
          Vec2 box = greeting_label_->size();
          greeting_label_->set_scale({k, k});
          // Offsets the growth to keep the line centred: at the peak the box of height 140 moves
          // up by 3.15.
          greeting_label_->set_position({box.x * (1.0 - k) / 2.0, kGreetingY + box.y * (1.0 - k) / 2.0});
        },
        0.0, 1.0, 1.6, Trans::kLinear);
    co_await tween_->finished(id);
  }
}

void Home::on_input_event(const InputEvent& event) {
  if (!greeting_pending_ || !greeting_label_->visible()) return;
  // Only a fresh press counts. Without the repeat test, a key held down since the fade would
  // dismiss the greeting as soon as it appeared.
  bool key = event.type == InputEvent::Type::kKey && event.pressed && !event.repeat;
  bool pad = event.type == InputEvent::Type::kPadButton && event.pressed;
  if (key || pad) dismissGreeting();
}

void Home::dismissGreeting() {
  // Cleared first, so that a second key cannot start another fadeInMenu() while the first is still
  // waiting.
  greeting_pending_ = false;
  if (auto* wf = context()->find<GameWorkflow>()) wf->after_greeting = true;
  log("Home greeting dismissed");
  greeting_label_->hide();
  run(fadeInMenu());
}

Task Home::fadeInMenu() {
  co_await wait(kMenuDelaySeconds);
  auto* plate = find_as<Control>("UI/MenuPlate");
  // Both are made transparent before they are shown, or they would flash at full strength ahead of
  // the fade.
  main_menu_->set_opacity(0.0);
  plate->set_opacity(0.0);
  main_menu_->show();
  plate->show();
  // The focus (and its ring) comes with the menu, so the first key already moves it.
  local_game_button_->grab_focus();
  Tween::Id id = tween_->interpolate(
      [this, plate](double a) {
        main_menu_->set_opacity(a);
        plate->set_opacity(a);
      },
      0.0, 1.0, kMenuFadeSeconds, Trans::kSine, Ease::kInOut);
  co_await tween_->finished(id);
  local_game_button_->grab_focus();
}

// --- Idle motion ---------------------------------------------------------------------------

Task Home::drift(Node2D* node, double rise, double sway, double period, double phase) {
  // The tween is a child of the node it moves, so each floater carries its own and they run
  // independently.
  auto* tw = node->add<Tween>("DriftTween");
  // Every step is measured from this fixed place, not from the last position, so no error builds
  // up.
  Vec2 base = node->position();
  node->set_turn_range(-kDriftTurn, kDriftTurn);
  for (;;) {
    Tween::Id id = tw->interpolate(
        [node, base, rise, sway, phase](double t) {
          double a = 2.0 * std::numbers::pi * (t + phase);
          node->set_position({base.x + sway * std::sin(a * 0.5), base.y + rise * std::sin(a)});
          node->set_rotation(kDriftTurn * std::sin(a + 0.8));
        },
        0.0, 1.0, period, Trans::kLinear);
    co_await tw->finished(id);
  }
}

Task Home::sailHotAirBalloon(Node2D* balloon) {
  auto* tw = balloon->add<Tween>("SailTween");
  Vec2 start = balloon->position();
  for (;;) {
    Tween::Id id = tw->interpolate(
        [balloon, start](double t) {
          // One sway to each side and two rises per loop draw a flat figure of eight. At t = 0.125
          // the balloon is 35 right and 30 down, at t = 0.25 it is 50 right and level with the
          // start. Both sines return to zero at t = 1, so the loop of 24 s closes smoothly.
          double a = 2.0 * std::numbers::pi * t;
          balloon->set_position({start.x + kHotAirSway * std::sin(a), start.y + 30.0 * std::sin(2.0 * a)});
        },
        0.0, 1.0, 24.0, Trans::kLinear);
    co_await tw->finished(id);
  }
}

// --- Per frame -----------------------------------------------------------------------------

void Home::_process(double) {
  rebuildTitleLetters();  // the scene's own title follows the language
  if (!input_) return;
  // The settings overlay has its own sounds and keys while it shows.
  auto* setting = context()->find<Setting>();
  if (setting && setting->visible()) return;
  using namespace actions;
  for (std::string_view a : {kUiLeft, kUiRight, kUiUp, kUiDown}) {
    if (input_->is_action_just_pressed(a)) {
      effect_player_->play(kChangeSound);
      // One sound per frame is enough, even when two directions are pressed together.
      break;
    }
  }
  if (!input_->is_action_just_pressed(kUiCancel)) return;
  // Escape and the gamepad's back button close what is open, or ask to quit from the menu.
  auto* transition = context()->find<SceneTransition>();
  // While a transition runs Escape is dropped, so the quit dialog cannot open over a changing
  // scene.
  if (transition && transition->is_running()) return;
  // What lies on top is tested first. The menu stays visible under the quit dialog, so its test
  // has to come last, or Escape would ask again instead of closing. On the greeting none of the
  // three shows and nothing happens here. Going through press() gives Escape the same path as the
  // button itself.
  if (credits_->visible()) {
    credits_back_button_->press();
  } else if (quit_dialog_->visible()) {
    cancel_button_->press();
  } else if (main_menu_->visible()) {
    quit_button_->press();
  }
}

// --- Buttons -------------------------------------------------------------------------------

void Home::playClick() { effect_player_->play(kClickSound); }

void Home::on_local_game_button_pressed() {
  playClick();
  log("Home on_local_game_button_pressed");
  // The flag is written only once the transfer has been accepted, so a refused press cannot change
  // the kind of game chosen before it. This relies on the lobby being built after transferScene()
  // returns.
  if (auto* wf = context()->find<GameWorkflow>()) {
    // The lobby reads the kind of game when it is built; a second press changes nothing.
    if (wf->transferScene(GameScene::LOBBY)) wf->is_network_game = false;
  }
}

void Home::on_network_game_button_pressed() {
  playClick();
  log("Home on_network_game_button_pressed");
  if (auto* wf = context()->find<GameWorkflow>()) {
    // The lobby reads the kind of game when it is built; a second press changes nothing.
    if (wf->transferScene(GameScene::LOBBY)) wf->is_network_game = true;
  }
}

void Home::on_credits_button_pressed() {
  playClick();
  log("Home on_credits_button_pressed");
  credits_->show();
  // The cast holds because buildCredits() stores the result of Credits::addTo() here.
  static_cast<Credits*>(credits_)->enter(true);
}

void Home::on_encourage_button_pressed() {
  playClick();
  log("Home on_encourage_button_pressed");
  Context* ctx = context();
  auto* wf = ctx->find<GameWorkflow>();
  if (!wf) return;
  auto* util = ctx->find<GlobalUtil>();
  int64_t now = util ? util->GetNowTimestamp() : tree()->clock().unix_seconds();
  // The required pause is drawn anew for each press. With 5 seconds gone, a draw of 3.1 lets the
  // press through and a draw of 8.2 refuses it. Less than one second is refused whatever the draw,
  // and a pause of kADClickMaxInterval or longer always passes. A refused press does not restart
  // the count.
  double r = tree()->random().randf_range(1.0, static_cast<double>(kADClickMaxInterval));
  if (static_cast<double>(now - wf->latest_ad_click_time) < r) {
    log("Home click AD too frequently, please click after {:f} seconds", r);
    return;
  }
  wf->latest_ad_click_time = now;
  if (wf->advertsEnabled()) {
    if (auto* ads = ctx->find<AdvertPlugin>()) ads->loadFullScreenVideo(wf->build.full_video_ad_id);
  }
}

void Home::on_setting_button_pressed() {
  playClick();
  log("Home on_setting_button_pressed");
  if (auto* wf = context()->find<GameWorkflow>()) wf->transferScene(GameScene::SETTING, true);
}

void Home::on_quit_button_pressed() {
  playClick();
  log("Home on_quit_button_pressed");
  Rect home = centredRect(kQuitPanelSize);
  // Shrunk to half before the dialog is shown, so the panel is not seen at full size before it
  // grows.
  scaleAbout(quit_panel_, home, 0.5);
  tween_->interpolate([this, home](double k) { scaleAbout(quit_panel_, home, k); }, 0.5, 1.0, 0.2,
                      Trans::kCubic, Ease::kInOut);
  quit_dialog_->show();
  // The focus starts on cancel, so a second hasty press of the accept key does not quit.
  cancel_button_->grab_focus();
}

void Home::on_confirm_button_pressed() {
  playClick();
  log("Home on_confirm_button_pressed");
  // Emitted before the window is asked to close, and also when there is no window.
  quit_requested.emit();
  // A live game closes its window; a headless run only reports the request.
  if (auto* window = context()->find<Window>()) window->request_quit();
}

void Home::on_cancel_button_pressed() {
  playClick();
  log("Home on_cancel_button_pressed");
  run(closeQuitDialog());
}

Task Home::closeQuitDialog() {
  Rect home = centredRect(kQuitPanelSize);
  Tween::Id id = tween_->interpolate([this, home](double k) { scaleAbout(quit_panel_, home, k); }, 1.0,
                                     0.8, 0.1, Trans::kCubic, Ease::kInOut);
  co_await tween_->finished(id);
  // Hidden only when the shrinking has ended; until then the dialog remains visible.
  quit_dialog_->hide();
  // Back to full size while out of sight, so the panel does not keep the 0.8 left by the closing
  // animation.
  scaleAbout(quit_panel_, home, 1.0);
  local_game_button_->grab_focus();
}

// The language may have changed in the settings, so the title is chosen again, and the focus
// returns to the first menu button.
void Home::on_setting_hide() {
  log("Home on_setting_hide");
  auto* gs = context()->find<GlobalSetting>();
  chooseGameTitle(gs ? gs->setting.language : std::string());
  local_game_button_->grab_focus();
}

}  // namespace zk
