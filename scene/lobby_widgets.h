#pragma once

#include <string>

#include "engine/core/task.h"
#include "engine/text/label.h"
#include "global/global_struct.h"
#include "scene/lobby_button.h"
#include "scene/lobby_plate.h"

namespace zk {

class Node;
class Tween;

// The small makers and looks the lobby's panels share: its labels and buttons, its sounds, the
// animals' faces, and the fading reminder lines.
namespace lobby_widgets {

inline constexpr Color kInk = LobbyPlate::kInk;
inline constexpr Color kWhite = Color::rgb8(255, 255, 255);

inline constexpr const char* kClickSound = "sfx/button_click.wav";
inline constexpr const char* kChangeSound = "sfx/button_change.wav";
inline constexpr const char* kSlideSound = "sfx/panel_slide.wav";

Label* add_label(Node* parent, const char* name, Rect box, int size, Color color, int outline = 0,
                 Label::Align align = Label::Align::kCenter);
LobbyButton* add_button(Node* parent, const char* name, const char* key, Rect r, Color fill, Color shade);
// A button whose text is carried by its child "Label".
Label* add_button_label(LobbyButton* b, int size, Label::Align align = Label::Align::kCenter);
// The face of an animal, as the HUD shows it.
std::string avatar_picture(CharacterType c);
// Fades a shown line out over `seconds` on `tween`, then hides it.
Task fade_line(Tween* tween, Label* line, double seconds);

}  // namespace lobby_widgets
}  // namespace zk
