#pragma once

#include <string>

namespace zk {

class Context;
class SceneTree;

// Puts the interaction singletons of one game instance into its context, in order: AudioDevice
// (opened, or muted when headless), MusicPlayer, InputMap (bindings from asset/input/bindings.json,
// sampled by `tree`, gamepads opened when not headless) and FocusManager. Uses the context's
// AssetLocator when there is one, else `asset_dir`. Safe to call once per context.
void setup_interaction(Context& context, SceneTree& tree, bool headless, const std::string& asset_dir = {});

}  // namespace zk
