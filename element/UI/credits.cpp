/*
 * Builds a full-field credits page in code and plays it as a timed chain of coroutines. The
 * constructor creates the nodes once and leaves the page hidden; enter() then starts enterTask(),
 * which awaits play_list(), which in turn awaits exit(). These steps share one Tween and wait for
 * all its running interpolations before going on, so the order of the awaits is the order seen on
 * screen. The end of the chain and the back button both go through leaveForHome(), where a flag
 * lets just the first of them ask for the scene change.
 */
#include "element/UI/credits.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "global/game_workflow.h"

namespace zk {
namespace {

constexpr Color kInk = Color::rgb8(58, 40, 51);
constexpr Color kPaper = Color::rgb8(255, 248, 232);
constexpr Color kRoleInk = Color::rgb8(255, 210, 63);
constexpr Color kThanksInk = Color::rgb8(255, 111, 168);

constexpr double kRoleTop = 220.0;
// Role i starts at 220 + 205 * i, which leaves 15 units between panels 190 high; the last one
// spans 1040 to 1230.
constexpr double kRolePitch = 205.0;
constexpr double kRoleHeight = 190.0;
// The right edge is at 90 + 380 = 470, 10 units short of the role column at 480.
constexpr Rect kBackRect{90.0, 70.0, 380.0, 120.0};
// The roles and the title stand in the left column, clear of the back button; what the game is
// built with fills the right one, inside what stays on screen through the scroll.
constexpr Rect kRoleColumn{480.0, 0.0, 1120.0, 0.0};
// The plate ends at 232 + 1188 = 1420 before the scroll, and its top is at 232 - 210 = 22 after
// it. A larger scroll distance or a taller plate has to keep both ends in view.
constexpr Rect kBuiltWith{1640.0, 232.0, 860.0, 1188.0};
// The closing lines come in right of the friends in the corner.
constexpr Rect kClosing{620.0, 0.0, 1880.0, 0.0};

// What the game is built with and ships, each with its licence.
struct Part {
  const char* name;
  const char* licence;
};
// The count must match the entries: with fewer entries than 12 the rest would hold null pointers,
// which buildBuiltWith() would pass on as text. Its row spacing is also fitted to twelve rows.
constexpr std::array<Part, 12> kParts{{
    {"SDL2", "zlib"},
    {"SDL2_image · SDL2_ttf · SDL2_mixer", "zlib"},
    {"librsvg", "LGPL-2.1+"},
    {"cairo", "LGPL-2.1 / MPL-1.1"},
    {"fontconfig", "MIT-style"},
    {"nlohmann/json", "MIT"},
    {"{fmt}", "MIT"},
    {"Boost (Asio, Beast)", "BSL-1.0"},
    {"ENet", "MIT-style"},
    {"stb", "MIT / public domain"},
    {"WenQuanYi Micro Hei", "Apache-2.0 / GPL-3 + font exception"},
    {"TimGM6mb General MIDI soundfont", "GPL-2"},
}};

// The roles' translation keys, in the order the page shows them.
struct RoleText {
  const char* title;
  const char* names;
};
// Entry i belongs to Credits::kRoleNames[i]; buildAuthorPanel() uses one index for both arrays, so
// they must be reordered together.
constexpr std::array<RoleText, Credits::kRoleCount> kRoleTexts{{
    {"credits_total_developer", "credits_total_developer_names"},
    {"credits_producer", "credits_producer_names"},
    {"credits_art", "credits_art_names"},
    {"credits_program", "credits_program_names"},
    {"credits_music_and_sound", "credits_music_and_sound_names"},
}};

// An evening sky over the meadow: deepening bands of blue and a scatter of small stars.
class EveningSky : public Node2D {
 public:
  EveningSky() : Node2D("Sky") {}

  void draw(Canvas& canvas) override {
    constexpr int kBands = 12;
    const Color top = Color::rgb8(29, 35, 64);
    const Color bottom = Color::rgb8(74, 58, 120);
    for (int i = 0; i < kBands; ++i) {
      // Dividing by kBands - 1 makes t run from exactly 0 to exactly 1, so the first band has the
      // pure top colour and the last the pure bottom colour.
      double t = static_cast<double>(i) / (kBands - 1);
      Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
              top.b + (bottom.b - top.b) * t, 1.0};
      double h = Control::kFieldHeight / kBands;
      // Each band is one unit taller than its share; the next band paints over the excess, so
      // rounding leaves no gap between them.
      canvas.fill_rect({0.0, i * h, Control::kFieldWidth, h + 1.0}, c);
    }
    // The same sky every time: stars placed by a small fixed sequence.
    uint32_t s = 0x2545f491u;
    for (int i = 0; i < 70; ++i) {
      // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same on every
      // platform and every frame.
      s = s * 1664525u + 1013904223u;
      double x = (s >> 8) % 2560;
      s = s * 1664525u + 1013904223u;
      // Staying below 1100 keeps the stars clear of the hill strip that starts at 1330.
      double y = (s >> 8) % 1100;
      // The radius is 2, 3, 4 or 5. It comes from bits just below those used for y, which saves a
      // third step of the sequence.
      double r = 2.0 + static_cast<double>((s >> 4) % 4);
      canvas.fill_circle({x, y}, r, Color{1.0, 0.97, 0.85, 0.35 + 0.1 * (i % 5)});
    }
    // A soft hill line along the bottom, in the meadow's far green.
    canvas.fill_rect({0.0, 1330.0, Control::kFieldWidth, 110.0}, Color::rgb8(60, 110, 70));
  }
};

// Of `column` just x and w are read; the vertical place comes from `y` and `height`. Coordinates
// are relative to `parent`, so a line inside a role panel passes a column starting at 0, not at
// kRoleColumn.x.
Label* addLine(Node& parent, const char* name, const char* key, double y, double height, int size,
               Color color, int outline, Rect column = {0.0, 0.0, Control::kFieldWidth, 0.0}) {
  auto* label = parent.add<Label>(name);
  label->set_key(key);
  label->set_position({column.x, y});
  label->set_size({column.w, height});
  label->set_font_size(size);
  label->set_align(Label::Align::kCenter);
  label->set_valign(Label::VAlign::kCenter);
  label->set_color(color);
  label->set_outline(kInk, outline);
  return label;
}

}  // namespace

Credits::Credits() : Control("Credits") {
  set_rect({0.0, 0.0, kFieldWidth, kFieldHeight});
  set_modal(true);
  buildBackground();
  buildAuthorPanel();
  back_button_ = add<Button>("BackButton", "credits_back");
  back_button_->set_rect(kBackRect);
  back_button_->set_font_size(54);
  mask_ = add<ColorRect>("ColorMask");
  mask_->set_color({0.0, 0.0, 0.0, 1.0});
  tween_ = add<Tween>("Tween");

  // The button starts hidden apart from the page itself, because showing the page must not reveal
  // it: enterTask() shows it after a masked entry alone.
  back_button_->hide();
  back_button_->pressed.connect(this, [this] { on_back_button_pressed(); });
  mask_->hide();
  hide();
}

Credits* Credits::addTo(Node& parent) {
  auto* layer = parent.add<CanvasLayer>("CreditsLayer", kLayer);
  return layer->add<Credits>();
}

// The background is a sibling of the author panel, not its parent, so the sky and the figures stay
// still while the panel scrolls.
void Credits::buildBackground() {
  background_ = add<Node2D>("Background");
  background_->add<EveningSky>();
  // The friends watch the names go by from the corners.
  auto* balloon =
      background_->add<Sprite>("HotAirBalloon", "background/meadow/hot_air_balloon.svg");
  balloon->set_position({240.0, 640.0});
  balloon->set_scale({0.7, 0.7});
  constexpr std::array<const char*, 3> kFriends{"actor/bear/idle_0.svg", "actor/fox/idle_0.svg",
                                                "actor/pig/idle_0.svg"};
  for (size_t i = 0; i < kFriends.size(); ++i) {
    auto* friend_sprite = background_->add<Sprite>("Friend", kFriends[i]);
    // The three stand at x = 170, 320 and 470, left of the closing lines, which begin at 620.
    friend_sprite->set_position({170.0 + 150.0 * static_cast<double>(i), 1270.0});
  }
}

void Credits::buildAuthorPanel() {
  author_panel_ = add<Control>("AuthorPanel");
  author_panel_->set_rect({0.0, 0.0, kFieldWidth, kFieldHeight});
  // The panel covers the whole field, including the back button's area, so it must let the mouse
  // through.
  author_panel_->set_mouse_filter(MouseFilter::kIgnore);
  // The title scrolls out of sight at the end; the thanks and the studio scroll in from below.
  addLine(*author_panel_, "Title", "credits_title", 40.0, 150.0, 110, kRoleInk, 10, kRoleColumn);
  for (int i = 0; i < kRoleCount; ++i) {
    auto* role = author_panel_->add<Control>(kRoleNames[static_cast<size_t>(i)]);
    role->set_rect({kRoleColumn.x, kRoleTop + kRolePitch * i, kRoleColumn.w, kRoleHeight});
    role->set_mouse_filter(MouseFilter::kIgnore);
    Rect inside{0.0, 0.0, kRoleColumn.w, 0.0};
    // The two lines take 80 + 110 = 190 units, exactly kRoleHeight.
    addLine(*role, "Role", kRoleTexts[static_cast<size_t>(i)].title, 0.0, 80.0, 50, kRoleInk, 7, inside);
    addLine(*role, "Names", kRoleTexts[static_cast<size_t>(i)].names, 80.0, 110.0, 64, kPaper, 8, inside);
    roles_[static_cast<size_t>(i)] = role;
  }
  buildBuiltWith();
  // Both closing lines start below the field. The scroll of 210 lifts "Thanks" from 10 below the
  // bottom edge to 200 above it, and "Studio" then ends 10 above the edge.
  constexpr double kBelow = kFieldHeight + 10.0;
  addLine(*author_panel_, "Thanks", "credits_thanks", kBelow, 110.0, 60, kThanksInk, 8, kClosing);
  addLine(*author_panel_, "Studio", "credits_studio", kBelow + 110.0, 80.0, 46, kPaper, 6, kClosing);
  // play_list() leaves the panel scrolled up, so enterTask() needs this position to start from the
  // top again.
  panel_home_ = author_panel_->position();
}

void Credits::buildBuiltWith() {
  built_with_ = author_panel_->add<Control>("BuiltWith");
  built_with_->set_rect(kBuiltWith);
  built_with_->set_mouse_filter(MouseFilter::kIgnore);
  auto* plate = built_with_->add<ColorRect>("Plate");
  plate->set_size(kBuiltWith.size());
  plate->set_color(Color{0.05, 0.06, 0.16, 0.55});
  Rect inside{0.0, 0.0, kBuiltWith.w, 0.0};
  addLine(*built_with_, "Heading", "credits_built_with", 16.0, 80.0, 48, kRoleInk, 6, inside);
  // The twelfth row starts at 100 + 84 * 11 = 1024 and its licence line ends at 1106, above the
  // note at 1188 - 62 = 1126. One more row would run into the note.
  constexpr double kTop = 100.0, kPitch = 84.0;
  for (size_t i = 0; i < kParts.size(); ++i) {
    double y = kTop + kPitch * static_cast<double>(i);
    auto* name = built_with_->add<Label>(fmt::format("Part{}", i));
    // Part names and licences are set as literal text; the heading and the note go through
    // translation keys.
    name->set_text(kParts[i].name);
    name->set_position({30.0, y});
    name->set_size({kBuiltWith.w - 60.0, 44.0});
    name->set_font_size(40);
    name->set_color(kPaper);
    name->set_valign(Label::VAlign::kCenter);
    auto* licence = built_with_->add<Label>(fmt::format("Licence{}", i));
    licence->set_text(kParts[i].licence);
    licence->set_position({30.0, y + 42.0});
    licence->set_size({kBuiltWith.w - 60.0, 40.0});
    licence->set_font_size(36);
    licence->set_color(Color::rgb8(200, 212, 240));
    licence->set_valign(Label::VAlign::kCenter);
  }
  addLine(*built_with_, "Note", "credits_licence_note", kBuiltWith.h - 62.0, 50.0, 36, kPaper, 0, inside);
}

void Credits::enter(bool with_mask) {
  log("Credits enter, with mask: {}", with_mask);
  run(enterTask(with_mask));
}

// Everything is put back to its starting state before the first wait, so nothing from an earlier
// run shows through.
Task Credits::enterTask(bool with_mask) {
  background_->hide();
  author_panel_->hide();
  author_panel_->set_position(panel_home_);
  for (Control* role : roles_) role->hide();
  built_with_->hide();
  if (with_mask) {
    ColorRect* mask = mask_;
    auto fade = [mask](double a) { mask->set_opacity(a); };
    mask_->set_opacity(0.0);
    mask_->show();
    tween_->interpolate(fade, 0.0, 1.0, kMaskFadeSeconds, Trans::kQuad, Ease::kInOut);
    co_await tween_->all_finished();
    // The content is switched on while the mask is fully opaque, so it appears as the mask fades
    // away, not in a sudden jump.
    background_->show();
    author_panel_->show();
    tween_->interpolate(fade, 1.0, 0.0, kMaskFadeSeconds, Trans::kQuad, Ease::kInOut);
    co_await tween_->all_finished();
    mask_->hide();
    back_button_->show();
    back_button_->grab_focus();
  } else {
    // Here the background and the back button stay hidden: the names run over whatever lies
    // beneath this layer.
    author_panel_->show();
    mask_->hide();
  }
  co_await play_list();
}

// Takes five rounds of 0.5 + 2.0 seconds, then 1.0 + 5.0 for the scroll: 18.5 seconds. exit() adds
// 3.5, which makes the 22 of kRunSeconds.
Task Credits::play_list() {
  log("Credits play_list");
  for (Control* role : roles_) {
    // What the game is built with comes in beside the first role, in the same time.
    std::vector<Control*> coming{role};
    if (role == roles_.front()) coming.push_back(built_with_);
    for (Control* c : coming) {
      c->set_opacity(0.0);
      c->show();
      tween_->interpolate([c](double a) { c->set_opacity(a); }, 0.0, 1.0, kRoleFadeSeconds, Trans::kCubic,
                          Ease::kInOut, kRoleDelay);
    }
    // Waiting here in each round is what brings the roles in one after another; without it all the
    // fades would run together.
    co_await tween_->all_finished();
  }
  Control* panel = author_panel_;
  Vec2 from = panel->position();
  tween_->interpolate_value<Vec2>([panel](const Vec2& p) { panel->set_position(p); }, from,
                                  from + Vec2{0.0, -kScrollDistance}, kScrollSeconds,
                                  Trans::kLinear, Ease::kInOut, kScrollDelay);
  co_await tween_->all_finished();
  co_await exit();
}

Task Credits::exit() {
  log("Credits exit");
  ColorRect* mask = mask_;
  mask_->set_opacity(0.0);
  mask_->show();
  tween_->interpolate([mask](double a) { mask->set_opacity(a); }, 0.0, 1.0, kExitFadeSeconds,
                      Trans::kQuad, Ease::kInOut, kExitDelay);
  co_await tween_->all_finished();
  // The content goes once the mask is opaque. The mask itself stays up, so the screen is still
  // black when the scene change is requested.
  background_->hide();
  author_panel_->hide();
  back_button_->hide();
  leaveForHome();
}

void Credits::on_back_button_pressed() {
  // Only the page entered from the home screen offers a way out.
  if (!back_button_->is_visible_in_tree()) return;
  log("Credits on_back_button_pressed");
  leaveForHome();
}

void Credits::leaveForHome() {
  if (leaving_) return;
  // Set before the request and not cleared afterwards. If the back button was used while the
  // sequence is still running, the later call from exit() stops at the check above.
  leaving_ = true;
  if (auto* wf = context() ? context()->find<GameWorkflow>() : nullptr)
    wf->transferScene(GameScene::HOME);
}

}  // namespace zk
