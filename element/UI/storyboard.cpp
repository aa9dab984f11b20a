/*
 * Loads a scene's story texts and plays its opening narration. StoryScript turns a JSON file into
 * storyboard lines, portraits by role and dialogue phases, and either accepts the whole file or
 * leaves the result empty. StoryBoard takes its lines through loadData, and start() runs a
 * coroutine that fades them in one after another over a black mask, then fades text and mask away.
 * Two signals mark the end, one before the closing fade and one after it; skip() sends both at
 * once. A board plays or is skipped once, tracked by playing_ and played_.
 */
#include "element/UI/storyboard.h"

#include <nlohmann/json.hpp>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/render/asset_locator.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "global/global_setting.h"
#include "global/global_struct.h"

namespace zk {

// --- StoryScript --------------------------------------------------------------------------------

namespace {

// Reads {"zh": "...", "en": "..."}; both texts must be there.
bool read_text(const nlohmann::json& j, StoryText& out, std::string& why) {
  // Both languages are checked before either is copied, so `out` is untouched on failure. `why`
  // holds only the reason; the caller adds the position.
  if (!j.is_object()) {
    why = "not an object";
    return false;
  }
  for (const char* lang : {"zh", "en"}) {
    auto it = j.find(lang);
    if (it == j.end() || !it->is_string()) {
      why = fmt::format("\"{}\" missing or not text", lang);
      return false;
    }
  }
  out.zh = j["zh"].get<std::string>();
  out.en = j["en"].get<std::string>();
  return true;
}

// The result is always false, so a check can log and leave in one return statement.
bool fail(std::string_view origin, const std::string& why) {
  log("StoryScript load, rejected {}: {}", origin, why);
  return false;
}

}  // namespace

// Phases count from 1: phase(1) is phases[0]. Zero, a negative number or one past the last gives
// an empty content, and the range check has to come before the cast to size_t.
DialogueContent StoryScript::phase(int number) const {
  if (number < 1 || number > static_cast<int>(phases.size())) return {};
  return phases[static_cast<size_t>(number - 1)];
}

bool StoryScript::load(const AssetLocator& assets, std::string_view scene, StoryScript& out) {
  // Cleared here as well as in parse(), so a file that cannot be read also leaves no earlier scene
  // behind.
  out = StoryScript{};
  std::string path = fmt::format("story/{}.json", scene);
  auto text = assets.read_text(path);
  if (!text) return fail(path, "cannot be read");
  return parse(*text, path, out);
}

bool StoryScript::parse(std::string_view json_text, std::string_view origin, StoryScript& out) {
  out = StoryScript{};
  if (json_text.size() > kMaxFileBytes) return fail(origin, "larger than 1 MiB");
  // With exceptions off, bad JSON comes back as a discarded value. The type checks below matter
  // for the same reason: get<std::string>() on another type would throw.
  auto root = nlohmann::json::parse(json_text, nullptr, false);
  if (root.is_discarded()) return fail(origin, "not JSON");
  if (!root.is_object()) return fail(origin, "not an object");

  // Filled apart from `out` and moved over only at the end, so a fault in the last line does not
  // leave half a script.
  StoryScript script;
  std::string why;
  // Each section may be absent and then stays empty, so "{}" loads successfully. A section that is
  // present with the wrong type, null included, rejects the file.
  if (auto it = root.find("storyboard"); it != root.end()) {
    if (!it->is_array()) return fail(origin, "\"storyboard\" is not a list");
    for (size_t i = 0; i < it->size(); ++i) {
      StoryText line;
      if (!read_text((*it)[i], line, why))
        return fail(origin, fmt::format("storyboard line {}: {}", i + 1, why));
      script.storyboard.push_back(std::move(line));
    }
  }
  // Must be read before the phases, whose lines are checked against these roles. Only the type of
  // the portrait is tested here, not whether the picture exists.
  if (auto it = root.find("roles"); it != root.end()) {
    if (!it->is_object()) return fail(origin, "\"roles\" is not an object");
    for (auto& [role, picture] : it->items()) {
      if (!picture.is_string())
        return fail(origin, fmt::format("role {}: portrait is not a path", role));
      script.roles[role] = picture.get<std::string>();
    }
  }
  if (auto it = root.find("phases"); it != root.end()) {
    if (!it->is_array()) return fail(origin, "\"phases\" is not a list");
    for (size_t p = 0; p < it->size(); ++p) {
      const auto& lines = (*it)[p];
      if (!lines.is_array()) return fail(origin, fmt::format("phase {} is not a list", p + 1));
      DialogueContent content;
      for (size_t i = 0; i < lines.size(); ++i) {
        const auto& e = lines[i];
        auto where = [&](std::string_view what) {
          return fmt::format("phase {} line {}: {}", p + 1, i + 1, what);
        };
        if (!e.is_object()) return fail(origin, where("not an object"));
        DialogueLine line;
        auto role = e.find("role");
        if (role == e.end() || !role->is_string()) return fail(origin, where("no \"role\""));
        line.role = role->get<std::string>();
        // Guarantees that each role used in an accepted script has an entry in `roles`.
        if (!script.roles.contains(line.role))
          return fail(origin, where(fmt::format("role {} has no portrait", line.role)));
        auto side = e.find("side");
        if (side == e.end() || !side->is_string() ||
            (*side != std::string(RoleLeft) && *side != std::string(RoleRight)))
          return fail(origin, where("\"side\" is neither \"left\" nor \"right\""));
        line.side = side->get<std::string>();
        auto text = e.find("text");
        if (text == e.end()) return fail(origin, where("no \"text\""));
        if (!read_text(*text, line.text, why)) return fail(origin, where("text " + why));
        content.push_back(std::move(line));
      }
      script.phases.push_back(std::move(content));
    }
  }
  out = std::move(script);
  // The counts come from `out` because `script` has been moved from.
  log("StoryScript load, {}: {} storyboard lines, {} phases", origin, out.storyboard.size(),
      out.phases.size());
  return true;
}

// --- StoryBoard ---------------------------------------------------------------------------------

namespace {

constexpr Color kLineColor{1.0, 1.0, 1.0, 1.0};

}  // namespace

StoryBoard::StoryBoard() : CanvasLayer("StoryBoard", kLayer) {
  set_pause_mode(PauseMode::kStop);
  mask_ = add<ColorRect>("MaskLayer");
  mask_->set_color({0.0, 0.0, 0.0, 1.0});
  shadow_ = add<Sprite>("CharacterShadow", kShadowPicture);
  shadow_->set_centered(false);
  shadow_->set_position({0.0, 0.0});
  shadow_->set_size({2560.0, 1440.0});
  container_ = add<Node2D>("NarrationContainer");
  tween_ = add<Tween>("Tween");
  shadow_->hide();
  hide();
}

// clearData() removes labels only, so a story loaded before this point is kept.
void StoryBoard::_ready() {
  shadow_->hide();
  clearData();
  log("StoryBoard ready");
}

// The player's setting wins over the Translation locale, and without either the answer is "en".
// Any value other than "zh" also becomes "en", so callers handle just two cases.
std::string StoryBoard::currentLanguage() const {
  Context* ctx = context();
  if (ctx) {
    if (auto* gs = ctx->find<GlobalSetting>()) return gs->setting.language == "zh" ? "zh" : "en";
    if (auto* tr = ctx->find<Translation>()) return tr->locale() == "zh" ? "zh" : "en";
  }
  return "en";
}

int StoryBoard::fontSizeFor(std::string_view language) {
  return language == "zh" ? kFontSizeZh : kFontSizeEn;
}

std::unique_ptr<Label> StoryBoard::makeLineLabel(const std::string& text,
                                                 std::string_view language) {
  auto label = std::make_unique<Label>("StoryLineLabel", text);
  label->set_size({kLineWidth, kLineSpacing});
  label->set_align(Label::Align::kCenter);
  label->set_valign(Label::VAlign::kCenter);
  label->set_wrap(true);
  label->set_color(kLineColor);
  label->set_font_size(fontSizeFor(language));
  // Starts fully transparent, so the line cannot show before its fade begins.
  label->set_modulate({1.0, 1.0, 1.0, 0.0});
  return label;
}

// Call this before start(): play() works out the block height once and then reads story_data_ by
// index as it goes.
void StoryBoard::loadData(StoryData story_data) {
  log("StoryBoard loadData, lines: {}", story_data.size());
  clearData();
  story_data_ = std::move(story_data);
}

void StoryBoard::clearData() {
  log("StoryBoard clearData");
  // remove_child hands over ownership and the label is destroyed in the same pass, so child 0 is a
  // new one each time. Pointers from lineLabels() are invalid afterwards.
  while (container_->child_count() > 0) {
    std::unique_ptr<Node> line = container_->remove_child(container_->child(0));
    line.reset();
  }
}

// Holds the lines shown so far, in order, as play() adds them one at a time. The container keeps
// ownership.
std::vector<Label*> StoryBoard::lineLabels() const {
  std::vector<Label*> out;
  for (const auto& c : container_->children())
    if (auto* l = dynamic_cast<Label*>(c.get())) out.push_back(l);
  return out;
}

void StoryBoard::start() {
  if (playing_ || played_) {
    log("StoryBoard start, ignored: it plays once per scene");
    return;
  }
  log("StoryBoard start");
  // Set before the coroutine runs, so a second start() during playback is turned away. played_ is
  // never reset, so loading another story does not allow a second run.
  playing_ = true;
  run(play());
}

// Works only in place of playback; once the board is playing or done it does nothing. Listeners
// get the same two signals in the same order as after a full run, without the fades.
void StoryBoard::skip() {
  if (playing_ || played_) return;
  log("StoryBoard skip");
  // Set before the signals, so a handler that calls start() or skip() is ignored.
  played_ = true;
  hide();
  story_almost_finished.emit();
  story_finished.emit();
}

// An empty story skips the loop but still waits, fades and sends both signals.
Task StoryBoard::play() {
  shadow_->show();
  show();
  // The block of lines sits in the middle of the screen.
  double height = kLineSpacing * static_cast<double>(story_data_.size());
  // Centred for the full number of lines from the start, so earlier lines do not move when later
  // ones appear.
  container_->set_position({(2560.0 - kLineWidth) / 2.0, (1440.0 - height) / 2.0});
  co_await wait(kFirstLineDelay);
  for (size_t i = 0; i < story_data_.size(); ++i) {
    // Asked again for each line, so a language change during playback affects the lines still to
    // come.
    std::string language = currentLanguage();
    auto owned = makeLineLabel(story_data_[i].in(language), language);
    // Taken before the move below, which leaves `owned` empty and the container as owner.
    Label* label = owned.get();
    label->set_position({0.0, kLineSpacing * static_cast<double>(i)});
    container_->add_child(std::move(owned));
    // Weak: clearing the story frees its lines while one may still be fading in.
    tween_->interpolate(
        [ref = label->ref<Label>()](double a) {
          if (Label* l = ref.get()) l->set_modulate({1.0, 1.0, 1.0, a});
        },
        0.0, 1.0, kLineFadeIn, Trans::kLinear, Ease::kInOut);
    // Holds back the next line until this one is fully visible.
    co_await tween_->all_finished();
  }
  co_await finish();
}

Task StoryBoard::finish() {
  log("StoryBoard finish");
  shadow_->hide();
  // Sent while the mask is still opaque, so listeners can act before the scene behind it comes
  // into view.
  story_almost_finished.emit();
  Node2D* container = container_;
  ColorRect* mask = mask_;
  tween_->interpolate([container](double a) { container->set_opacity(a); }, 1.0, 0.0, kTextFadeOut,
                      Trans::kCubic, Ease::kInOut, kFadeOutDelay);
  tween_->interpolate([mask](double a) { mask->set_color({0.0, 0.0, 0.0, a}); }, 1.0, 0.0,
                      kMaskFadeOut, Trans::kCubic, Ease::kInOut, kFadeOutDelay);
  // Both fades start after the same delay; this waits for the longer one.
  co_await tween_->all_finished();
  hide();
  // The state is final before story_finished goes out, so a handler sees a board that has played.
  // The container and the mask stay transparent, which the single run allows.
  playing_ = false;
  played_ = true;
  story_finished.emit();
}

}  // namespace zk
