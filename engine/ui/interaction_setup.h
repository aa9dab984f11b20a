#pragma once

#include <string>

namespace zk {

class Context;
class SceneTree;

// Puts the interaction singletons of one game instance into its context, in order: AudioDevice
// (opened, or muted when headless), MusicPlayer, InputMap (bindings from asset/input/bindings.json,
// sampled by `tree`, gamepads opened when not headless) and FocusManager. Uses the context's
// AssetLocator when there is one, else `asset_dir`. Safe to call once per context. With
// `open_audio` false the AudioDevice is left closed for the caller to open when it suits (a
// window opens it after its first frame is shown).
void setup_interaction(Context& context, SceneTree& tree, bool headless, const std::string& asset_dir = {},
                       bool open_audio = true);

}  // namespace zk
