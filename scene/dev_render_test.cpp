/*
 * Builds a fixed picture that exercises the renderer: transformed sprites, frame animations,
 * custom drawing, a zoomed camera, and labels on a separate layer. Everything is set up once in
 * _ready, and no per-frame code follows. From then on an AnimationPlayer changes two nodes by
 * path, first revealing a text and then, when that ends, swinging a card. Those paths use the
 * names given to the nodes here, so renaming a node means changing its path too.
 */
#include "engine/core/node2d.h"
#include "engine/render/canvas.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/camera.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "scene/dev_scenes.h"

namespace zk {

namespace {

// Draws with canvas calls instead of a picture. The faint halo goes first so the solid disc covers
// its middle, and the line at y 180 lies below the halo's radius of 150.
class Sun : public Node2D {
 public:
  Sun() : Node2D("Sun") {}
  void draw(Canvas& canvas) override {
    canvas.fill_circle({0, 0}, 150, Color::rgb8(255, 214, 102, 90));
    canvas.fill_circle({0, 0}, 110, Color::rgb8(255, 214, 102));
    canvas.line({-200, 180}, {200, 180}, Color::rgb8(255, 255, 255, 160), 12);
  }
};

// What the renderer can show: pictures, an animation, both scripts of text, a mask and a camera.
class RenderTestScene : public Node2D {
 public:
  RenderTestScene() : Node2D("render_test") {}

 protected:
  void _ready() override {
    auto* sky = add<ColorRect>("Sky");
    sky->set_color(Color::rgb8(120, 190, 235));

    auto* ground = add<ColorRect>("Ground");
    ground->set_position({0, 1100});
    ground->set_size({2560, 340});
    ground->set_color(Color::rgb8(96, 168, 80));

    auto* card = add<Sprite>("Card", "dev/test_card.svg");
    card->set_position({700, 700});
    card->set_scale({1.5, 1.5});

    auto* tilted = add<Sprite>("Tilted", "dev/test_card.svg");
    // Rotation, mirroring and opacity are combined on one sprite, so the card next to it serves as
    // the plain comparison.
    tilted->set_position({1100, 760});
    tilted->set_rotation(0.3);
    tilted->set_flip_picture(true);
    tilted->set_opacity(0.8);

    auto* bear = add<AnimatedSprite>("Bear");
    bear->set_frames_path("actor/bear.frames.json");
    bear->set_position({1500, 760});
    bear->set_scale({2.0, 2.0});
    bear->play("bear_fly");

    auto* fox = add<AnimatedSprite>("Fox");
    fox->set_frames_path("actor/fox.frames.json");
    fox->set_position({1850, 800});
    fox->set_scale({1.5, 1.5});
    fox->set_flip_h(true);
    fox->play("fox_idle");

    auto* sun = add<Sun>();
    sun->set_position({2200, 260});

    // The camera zooms in a little on the middle of the field.
    auto* camera = add<Camera>("Camera");
    camera->set_position({1280, 760});
    camera->set_zoom(1.15);

    // Text and the mask stay put on screen whatever the camera does.
    auto* hud = add<CanvasLayer>("Overlay");
    auto* mask = hud->add<ColorRect>("Mask");
    mask->set_position({0, 1040});
    mask->set_size({2560, 400});
    mask->set_color({0, 0, 0, 0.5});

    auto* title = hud->add<Label>("Title");
    title->set_key("dev_render_title");
    title->set_position({0, 40});
    // The box spans the full 2560 px, so centred text lands in the middle of the screen.
    title->set_size({2560, 0});
    title->set_align(Label::Align::kCenter);
    title->set_font_size(72);
    title->set_outline(Color::rgb8(58, 40, 51), 6);

    auto* zh = hud->add<Label>("Chinese", "气球升起来，水果扔出去！");
    zh->set_position({120, 1080});
    zh->set_font_size(50);

    auto* en = hud->add<Label>("English", "Balloons up, fruit away! The field wraps around.");
    en->set_position({120, 1160});
    en->set_font_size(40);
    en->set_color(Color::rgb8(255, 230, 160));

    auto* typing = hud->add<Label>("Typing");
    typing->set_key("dev_render_typing");
    typing->set_position({120, 1240});
    // The 1400 px width is what the wrapping below works against.
    typing->set_size({1400, 160});
    typing->set_wrap(true);
    typing->set_font_size(40);

    auto* player = add<AnimationPlayer>("AnimationPlayer");
    auto& type = player->add_animation("type", 2.0);
    // The text is fully shown at 1.5 s of the 2 s animation, so it rests for half a second before
    // the finished signal.
    type.property("Overlay/Typing", "shown_fraction").key(0.0, 0.0).key(1.5, 1.0);
    auto& swing = player->add_animation("swing", 2.0, true);
    // The first and last keys are both 0.3, so a repeat joins up without a jump. This is also the
    // rotation set on the card above, so the swing starts from where it stands.
    swing.property("Tilted", "rotation")
        .key(0.0, 0.3, Trans::kSine)
        .key(1.0, -0.3, Trans::kSine)
        .key(2.0, 0.3);
    player->play("type");
    player->animation_finished.connect(this, [player](const std::string& name) {
      // The name test makes only the end of "type" start the swing; other animations finishing
      // have no effect here.
      if (name == "type") player->play("swing");
    });
  }
};

}  // namespace

std::unique_ptr<Node> make_render_test_scene() { return std::make_unique<RenderTestScene>(); }

}  // namespace zk
