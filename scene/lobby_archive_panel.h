#pragma once

#include <string>
#include <vector>

#include "global/global_struct.h"

namespace zk {

class Label;
class Lobby;
class LobbyButton;
class LobbyPlate;
class ScrollContainer;
class Sprite;
class VBoxContainer;

// The saves panel: the list of this kind of game's archives (local or network), newest first; the
// preview of the one in focus (its picture, players and score); choosing one for the step button
// to continue, and deleting one.
class LobbyArchivePanel {
 public:
  explicit LobbyArchivePanel(Lobby& lobby) : lobby_(lobby) {}

  // Fills the panel's plate; `left` and `right` are the frame's step buttons (right takes the save).
  void build(LobbyPlate* panel, LobbyButton* left, LobbyButton* right);
  // The list lets its scroll follow the focus.
  void followFocus();
  // The list again from the archives in store; the first is chosen, or the step on is hidden.
  void rebuild();
  void select(const std::string& archive_id);
  // Shows the archive's picture, players and score, and makes it the one the right button takes.
  void preview(const std::string& archive_id);
  void deleteSelected();

  // The list item's text: readable time, kind, mode, level word and level code, for a language.
  static std::string itemText(const Archive& archive, const std::string& language);
  // Newest first by update time (date, then time of day), ties kept in order.
  static void sortNewestFirst(std::vector<Archive>& archives);

  // The archives as the list shows them, newest first.
  const std::vector<Archive>& listed() const { return listed_; }
  LobbyButton* delete_button() const { return delete_button_; }

  Archive selected;
  int selected_index = 0;

 private:
  Lobby& lobby_;
  LobbyButton* left_button_ = nullptr;
  LobbyButton* right_button_ = nullptr;
  ScrollContainer* scroll_ = nullptr;
  VBoxContainer* list_ = nullptr;
  Label* empty_label_ = nullptr;
  Sprite* picture_ = nullptr;
  std::vector<Sprite*> avatars_;
  Label* info_label_ = nullptr;
  Label* player_label_ = nullptr;
  Label* score_label_ = nullptr;
  LobbyButton* delete_button_ = nullptr;
  std::vector<Archive> listed_;
  std::string snapshot_;
};

}  // namespace zk
