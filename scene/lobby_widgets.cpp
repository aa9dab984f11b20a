/*
 * Makes the lobby's labels and buttons as children of a given parent, picks the animals' pictures
 * and fades lines out.
 */
#include "scene/lobby_widgets.h"

#include "engine/core/tween.h"

namespace zk::lobby_widgets {

Label* add_label(Node* parent, const char* name, Rect box, int size, Color color, int outline, Label::Align align) {
  auto* l = parent->add<Label>(name);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_color(color);
  if (outline > 0) l->set_outline(kInk, outline);
  l->set_align(align);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

LobbyButton* add_button(Node* parent, const char* name, const char* key, Rect r, Color fill, Color shade) {
  auto* b = parent->add<LobbyButton>(name, key, fill, shade);
  b->set_rect(r);
  b->set_focusable(true);
  return b;
}

Label* add_button_label(LobbyButton* b, int size, Label::Align align) {
  // The inset comes off both sides: on a button 400 wide a centred label gets 368, while any other
  // alignment starts 36 in and gets 328.
  double inset = align == Label::Align::kCenter ? 16.0 : 36.0;
  auto* l = add_label(b, "Label", {inset, 0, b->size().x - 2 * inset, b->size().y}, size, kWhite, 5, align);
  return l;
}

std::string avatar_picture(CharacterType c) {
  // A character that is neither fox nor pig gets the bear's picture.
  return c == CharacterType::FOX ? "ui/hud/avatar_fox.svg" : c == CharacterType::PIG ? "ui/hud/avatar_pig.svg" : "ui/hud/avatar_bear.svg";
}

Task fade_line(Tween* tween, Label* line, double seconds) {
  auto id = tween->interpolate([line](double a) { line->set_opacity(a); }, 1.0, 0.0, seconds, Trans::kCubic,
                               Ease::kInOut);
  co_await tween->finished(id);
  line->hide();
  // Opacity goes back to full only after the line is hidden, so the next show does not start out
  // invisible.
  line->set_opacity(1.0);
}

}  // namespace zk::lobby_widgets
