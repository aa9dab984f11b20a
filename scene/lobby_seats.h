#pragma once

#include <array>

#include "global/global_struct.h"
#include "network/room_data.h"

namespace zk {

class GameWorkflow;
class Lobby;
class LobbyButton;
class LobbyLockMark;
class LobbyPlate;
class LobbySeatCard;
class LobbyView;

// The room panel's four seats: each seat's card, its add and remove buttons and the character side
// bar; who sits where (the workflow's picks), taken and given up from the buttons, the seats' own
// keys, a kept line-up or an archive, and mirrored from the room server in a network game.
class LobbySeats {
 public:
  explicit LobbySeats(Lobby& lobby) : lobby_(lobby) {}

  // The cards and their buttons on the room panel.
  void build(LobbyPlate* room_panel);
  // The character side bar (built after the panel's tip line and web-join card).
  void buildSideBar(LobbyPlate* room_panel);
  // The buttons' work; `view` gives the step buttons (where focus goes) and the side bar's anchor.
  void connect(GameWorkflow* wf, LobbyView& view);

  // What starts hidden: the remove buttons and the side bar.
  void reset();
  // A local player takes the seat (a random animal, the pig only in game plus).
  void join(PlayerType player_type);
  void remove(PlayerType player_type);
  void chooseCharacter(PlayerType player_type, CharacterType character_type);
  void switchBot(PlayerType player_type, bool is_bot);
  // Shows a seat's card as picked (in a network game: this device's or another's, the host mark).
  void updatePlayer(const PlayerPickData& player_pick);
  // Seats a local player as recorded (an archive's, or the last line-up's); a taken seat stays.
  void seatPick(const PlayerPickData& pick);
  void hideCard(PlayerType player_type);
  // The cards mirror the room: a seat nobody holds shows no card.
  void hideEmptySeats();
  // In a network room the seats follow the room server: no add or remove buttons.
  void hideButtons();
  // No one seated: the cards hidden, the buttons as for a fresh room.
  void clear(bool local);
  // The room panel is shown: network seats only show; local free seats say which key takes them.
  void setupRoomPanel(bool local);
  // In the local room each seat's own controls take it (fly) and give it up (borrow).
  void readInputs();

  void pullSideBar();
  void pushSideBar(double shift_delay = 0.5);
  bool sideBarVisible() const;
  void setPigLocked(bool locked);

 private:
  struct Seat {
    LobbySeatCard* card = nullptr;
    LobbyButton* add_button = nullptr;
    LobbyButton* remove_button = nullptr;
  };
  Seat& seat(PlayerType p) { return seats_[static_cast<size_t>(to_int(p))]; }

  Lobby& lobby_;
  GameWorkflow* wf_ = nullptr;
  LobbyView* view_ = nullptr;
  std::array<Seat, kMaxMultiplayerNum> seats_;
  LobbyPlate* side_bar_ = nullptr;
  LobbyButton* hide_button_ = nullptr;
  std::array<LobbyButton*, kMaxCharacterTypeNum> choose_buttons_{};
  LobbyLockMark* pig_lock_ = nullptr;
  PlayerType choosing_player_type_ = PlayerType::P1;
  bool side_bar_sliding_ = false;
};

}  // namespace zk
