/*
 * Wires sound and input for one game instance, building each object in the context before the one
 * that takes a reference to it: the audio device before the music player, the input map before the
 * focus manager. An InputMap already in the context marks the work as done, so a repeat call
 * changes nothing.
 */
#include "engine/ui/interaction_setup.h"

#include <filesystem>

#include "engine/audio/audio_device.h"
#include "engine/audio/music_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/render/asset_locator.h"
#include "engine/ui/focus_manager.h"

namespace zk {

void setup_interaction(Context& context, SceneTree& tree, bool headless, const std::string& asset_dir,
                       bool open_audio) {
  if (context.find<InputMap>()) return;
  std::string root = asset_dir;
  if (const AssetLocator* loc = context.find<AssetLocator>(); loc && loc->valid()) root = loc->root();

  // The app may have put in a device already (one rendering to a file).
  AudioDevice* existing = context.find<AudioDevice>();
  AudioDevice& audio = existing ? *existing : context.emplace<AudioDevice>();
  // With neither a valid locator nor an `asset_dir`, the device keeps whatever directory it
  // already has.
  if (!root.empty()) audio.set_asset_dir(root);
  // A capturing device is opened even when `open_audio` is false.
  if (open_audio || audio.capturing()) audio.open(headless);
  if (audio.capturing()) audio.follow(tree.process_step_started);
  context.emplace<MusicPlayer>(audio);

  InputMap& input = context.emplace<InputMap>();
  std::string bindings = (std::filesystem::path(root) / "input" / "bindings.json").string();
  // A failed load is only logged, and setup goes on.
  if (!input.load_bindings(bindings)) log("InputMap setup, running with the bindings read so far");
  input.attach(tree);
  if (!headless) input.open_gamepads((std::filesystem::path(root) / "input").string());

  FocusManager& focus = context.emplace<FocusManager>(input);
  focus.attach(tree);
}

}  // namespace zk
