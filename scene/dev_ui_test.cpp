#include <SDL2/SDL.h>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/input/scripted_input.h"
#include "engine/platform/window.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/focus_manager.h"
#include "engine/ui/interaction_setup.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_container.h"
#include "scene/dev_scenes.h"

namespace zk {

namespace {

// Every control of the interface kit on one screen, reachable by keyboard, gamepad and mouse.
// Run headless (with --frames N --screenshot) it plays a demo of focus moves, so screenshots
// show the focus at different places; windowed it waits for a person.
class UiTestScene : public Node2D {
 public:
  UiTestScene() : Node2D("ui_test") {}

 protected:
  void _enter_tree() override {
    Context& ctx = *context();
    bool headless = ctx.find<Window>() == nullptr;
    // The app may not have set up input yet; the scene then does it for itself.
    if (!ctx.find<InputMap>()) setup_interaction(ctx, *tree(), headless);
    input_ = ctx.find<InputMap>();
    if (Window* w = ctx.find<Window>(); w && !window_hooked_) {
      window_hooked_ = true;
      w->event.connect(this, [this](const SDL_Event& e) { input_->handle_sdl_event(e); });
      input_->set_mouse_mapper([w](double x, double y) { return w->to_logical(static_cast<int>(x), static_cast<int>(y)); });
    }
    headless_ = headless;
  }

  void _ready() override {
    auto* bg = add<ColorRect>("Background");
    bg->set_color(Color::rgb8(34, 52, 84));

    auto* title = add<Label>("Title", "Interface controls");
    title->set_font_size(72);
    title->set_position({160, 70});
    auto* hint = add<Label>("Hint",
                            "Arrows / D-pad / stick move the focus, Enter / Space / A accept, mouse hovers and clicks");
    hint->set_font_size(36);
    hint->set_color(Color::rgb8(200, 214, 240));
    hint->set_position({160, 170});

    // Left: the main menu.
    auto* menu = add<VBoxContainer>("MainMenu");
    menu->set_rect({160, 280, 640, 0});
    menu->set_separation(28);
    for (const char* name : {"Local game", "Network game", "Credits", "Locked mode", "Quit"}) {
      auto* b = menu->add<Button>(name, name);
      b->set_size({640, 120});
      b->pressed.connect(this, [this, b] { status(fmt::format("Pressed: {}", b->text())); });
      buttons_.push_back(b);
    }
    buttons_[3]->set_disabled(true);
    buttons_[4]->pressed.connect(this, [this] { open_dialog(); });

    // Middle: toggles, the address field, the progress bar.
    auto* settings = add<VBoxContainer>("Settings");
    settings->set_rect({960, 280, 680, 0});
    settings->set_separation(28);
    auto* music = settings->add<CheckBox>("MusicCheckBox", "Music");
    music->set_size({680, 110});
    music->set_pressed_no_signal(true);
    music->toggled.connect(this, [this](bool on) { status(fmt::format("Music: {}", on ? "on" : "off")); });
    auto* cut = settings->add<CheckBox>("CutsceneSwitch", "Cut-scenes");
    cut->set_look(CheckBox::Look::kSwitch);
    cut->set_size({680, 110});
    cut->toggled.connect(this, [this](bool on) { status(fmt::format("Cut-scenes: {}", on ? "on" : "off")); });
    ip_ = settings->add<LineEdit>("IpLineEdit");
    ip_->set_size({680, 110});
    ip_->set_ip_address_mode();
    ip_->set_placeholder("Host address");
    ip_->text_submitted.connect(this, [this](const std::string& t) { status(fmt::format("Join: {}", t)); });
    bar_ = settings->add<ProgressBar>("ProgressBar");
    bar_->set_size({680, 80});
    bar_->set_value(40);
    auto* steps = settings->add<HBoxContainer>("BarButtons");
    steps->set_size({680, 110});
    steps->set_separation(40);
    for (int delta : {-10, 10}) {
      auto* b = steps->add<Button>(delta < 0 ? "Less" : "More", delta < 0 ? "- 10" : "+ 10");
      b->set_size({320, 110});
      b->pressed.connect(this, [this, delta] {
        bar_->set_value(bar_->value() + delta);
        status(fmt::format("Progress: {}", bar_->value()));
      });
    }

    // Right: a list of 20 rooms in a scroll container.
    auto* frame = add<Panel>("ListFrame");
    frame->set_rect({1800, 280, 620, 900});
    frame->set_mouse_filter(Control::MouseFilter::kPass);
    auto* scroll = frame->add<ScrollContainer>("RoomScrollContainer");
    scroll->set_rect({20, 20, 580, 860});
    auto* rooms = scroll->add<VBoxContainer>("RoomVBoxContainer");
    rooms->set_separation(16);
    for (int i = 1; i <= 20; ++i) {
      auto* b = rooms->add<Button>(fmt::format("Room{}", i), fmt::format("Room {}", i));
      b->set_size({0, 100});
      b->set_align(0);
      b->pressed.connect(this, [this, i] { status(fmt::format("Room {} chosen", i)); });
    }

    status_ = add<Label>("Status", "Ready");
    status_->set_font_size(48);
    status_->set_position({160, 1260});

    // A modal dialog that grows open.
    dialog_ = add<Panel>("QuitDialog");
    dialog_->set_rect({880, 470, 800, 420});
    dialog_->set_modal(true);
    dialog_->set_z_index(10);
    dialog_->set_color(Color::rgb8(30, 38, 60));
    auto* q = dialog_->add<Label>("Question", "Leave the test?");
    q->set_font_size(56);
    q->set_size({800, 0});
    q->set_align(Label::Align::kCenter);
    q->set_position({0, 80});
    yes_ = dialog_->add<Button>("YesButton", "Yes");
    yes_->set_rect({80, 260, 280, 110});
    no_ = dialog_->add<Button>("NoButton", "No");
    no_->set_rect({440, 260, 280, 110});
    yes_->pressed.connect(this, [this] { close_dialog("Yes"); });
    no_->pressed.connect(this, [this] { close_dialog("No"); });
    dialog_->hide();

    buttons_[0]->grab_focus();
    log("UiTest ready");
    if (headless_) play_demo();
  }

  void _process(double) override {
    if (dialog_->visible() && input_->is_action_just_pressed(actions::kUiCancel)) close_dialog("cancel");
  }

 private:
  void status(const std::string& s) {
    status_->set_text(s);
    log("UiTest {}", s);
  }

  void open_dialog() {
    dialog_->set_size({400, 210});
    dialog_->set_position({1080, 575});
    dialog_->show();
    dialog_->resize_to({800, 420}, 0.2);
    no_->grab_focus();
    status("Dialog open");
  }

  void close_dialog(const char* how) {
    dialog_->hide();
    buttons_[4]->grab_focus();
    status(fmt::format("Dialog closed: {}", how));
  }

  // Headless demo: focus walks the menu, presses, toggles, types an address, scrolls the list
  // and opens the dialog; pick a frame count to see a moment of it.
  void play_demo() {
    auto* s = add<ScriptedInput>("Demo");
    uint64_t f = 20;
    auto tap = [&](std::string_view a, uint64_t gap = 12) {
      s->tap(a, f);
      f += gap;
    };
    tap(actions::kUiDown);
    tap(actions::kUiDown, 30);    // frame 32: Credits focused
    tap(actions::kUiAccept, 30);  // pressed
    tap(actions::kUiRight);       // frame 92: the address field
    text_frame_ = f;
    f += 46;
    tap(actions::kUiAccept, 30);  // frame 150: joins the typed address
    tap(actions::kUiUp);          // the cut-scene switch
    tap(actions::kUiAccept, 30);
    tap(actions::kUiDown);
    tap(actions::kUiDown);        // "- 10"
    tap(actions::kUiRight);       // "+ 10"
    tap(actions::kUiAccept);
    tap(actions::kUiAccept, 30);
    tap(actions::kUiRight, 30);   // the room list
    for (int i = 0; i < 12; ++i) tap(actions::kUiDown, 8);  // scrolls down the list
    tap(actions::kUiAccept, 30);
    s->press(actions::kUiLeft, f);  // held: repeats back to the left column
    s->release(actions::kUiLeft, f + 50);
    f += 80;
    tap(actions::kUiAccept, 60);  // Quit: the dialog grows open over everything
    tap(actions::kUiLeft, 30);    // inside the dialog only
    run(type_address());
  }

  Task type_address() {
    while (tree()->frame_count() < text_frame_ + start_frame_) co_await wait(1.0 / 60.0);
    for (const char* chunk : {"192.", "168.", "1.", "20"}) {
      input_->handle_event(InputEvent::typed(chunk));
      co_await wait(0.1);
    }
  }

  InputMap* input_ = nullptr;
  std::vector<Button*> buttons_;
  LineEdit* ip_ = nullptr;
  ProgressBar* bar_ = nullptr;
  Label* status_ = nullptr;
  Panel* dialog_ = nullptr;
  Button* yes_ = nullptr;
  Button* no_ = nullptr;
  uint64_t text_frame_ = 0;
  uint64_t start_frame_ = 1;
  bool headless_ = true;
  bool window_hooked_ = false;
};

}  // namespace

std::unique_ptr<Node> make_ui_test_scene() { return std::make_unique<UiTestScene>(); }

}  // namespace zk
