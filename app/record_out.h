#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/node.h"

namespace zk {

class BaseLevel;

// Writes what this device ends a level with to one file (`--record-out FILE`): the scene, the
// outcome and every player's record. Runs beside the scenes and writes, atomically, each time a
// level ends; at exit it writes once more when no level has ended, so a script always finds a
// file. Soak runs compare the files of all devices of one network game.
class RecordOut : public Node {
 public:
  explicit RecordOut(std::string path);

  // What a device shows at this moment; `outcome` is "won", "lost", "game_over" or "playing".
  nlohmann::ordered_json snapshot(const BaseLevel* level, const std::string& outcome) const;
  bool write(const nlohmann::ordered_json& record);
  // At exit: the level in play, unless a level's end is already in the file.
  void finish();

  int writes() const { return writes_; }

 protected:
  void _process(double delta) override;

 private:
  BaseLevel* currentLevel() const;

  std::string path_;
  NodeRef<Node> written_for_;  // the level whose end is in the file
  int writes_ = 0;
};

}  // namespace zk
