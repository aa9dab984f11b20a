/*
 * Exercises the presentation services and nodes without reading back pixels: translation, labels,
 * text layout, sprite frames, property animation, window mapping and asset lookup. Most tests
 * build a small scene on PresentationFixture, advance it with step_frames at 60 steps a second and
 * compare node state with the time that has passed. LogCapture lets them count warnings, because
 * bad data is expected to be logged and skipped. Times are traced in steps, so changing an
 * animation's length or the step rate means reworking the counts.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/platform/window.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/color_rect.h"
#include "engine/render/presentation.h"
#include "engine/text/font_library.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/text/utf8.h"
#include "tests/engine/tree_fixture.h"

namespace zk::test {
namespace {

// Collects log lines while it lives and puts the former sink back at the end of its scope. The
// sink holds a pointer to this object, so it must stay where it was built, and nested captures
// must end in reverse order.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink old;
  LogCapture() {
    old = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { Log::set_sink(old); }
  // Counts lines that contain the needle, not occurrences: a line with it twice still adds one.
  int count(std::string_view needle) const {
    int n = 0;
    for (auto& l : lines) n += l.find(needle) != std::string::npos;
    return n;
  }
};

// Starts in Chinese, so label tests see the "zh" text first and switch to "en" to prove a change.
struct PresentationFixture : TreeFixture {
  PresentationFixture() { install_presentation(context, compiled_asset_dir(), "zh"); }
  Translation& tr() { return context.get<Translation>(); }
};

// --- Translation ---------------------------------------------------------------------------

TEST(Translation, FallsBackToEnglishThenToTheKeyLoggedOnce) {
  // Two entries are malformed on purpose: "broken" is no object and "half" has a number for its
  // Chinese text. The load must still succeed and keep the usable parts, so "half" falls back to
  // English.
  Translation t;
  ASSERT_TRUE(t.load_json(R"({"hello": {"zh": "你好", "en": "Hello"}, "only_en": {"en": "Only"},
                              "broken": 7, "half": {"zh": 3, "en": "Half"}})",
                          "test"));
  // Capture starts after the load, so what loading logs about the malformed entries stays out of
  // the counts below.
  LogCapture log;
  t.set_locale("zh");
  EXPECT_EQ(t.tr("hello"), "你好");
  EXPECT_EQ(t.tr("only_en"), "Only");
  EXPECT_EQ(t.tr("half"), "Half");
  EXPECT_EQ(t.tr("nowhere"), "nowhere");
  // The second lookup gives the key again but must add no second log line, or a label that asks
  // repeatedly would flood the log.
  EXPECT_EQ(t.tr("nowhere"), "nowhere");
  EXPECT_EQ(log.count("missing key: nowhere"), 1);
  t.set_locale("fr");  // ignored
  EXPECT_EQ(t.locale(), "zh");
}

TEST(Translation, GarbageFilesAreRejectedWithoutHarm) {
  // Covers empty input, text that is not JSON, a top level that is not an object, a cut-off object
  // and bytes that are not valid UTF-8.
  for (const char* text : {"", "not json", "[1,2]", "{\"a\": ", "\x01\xff\xfe"}) {
    Translation t;
    LogCapture log;
    EXPECT_FALSE(t.load_json(text, "garbage")) << text;
    EXPECT_EQ(log.count("Translation load"), 1) << text;
    // A failed load leaves the table usable: lookups fall through to the key itself.
    EXPECT_EQ(t.tr("a"), "a");
  }
}

TEST(Translation, ShippedTableParsesAndEveryEntryHasBothLanguages) {
  AssetLocator assets{std::string(compiled_asset_dir())};
  auto text = assets.read_text(Translation::kDefaultPath);
  ASSERT_TRUE(text);
  Translation t;
  LogCapture log;
  ASSERT_TRUE(t.load_json(*text, "translation.json"));
  // Malformed entries do not make load_json fail, so a true result alone would not show them; the
  // log has to be checked as well.
  EXPECT_EQ(log.count("is not"), 0) << "every entry is an object of strings";
}

TEST(Label, ShowsTranslatedKeyAndFollowsLocaleAtOnce) {
  PresentationFixture f;
  f.tr().add("greet", "zh", "你好");
  f.tr().add("greet", "en", "Hi there");
  auto* label = f.scene<Node2D>()->add<Label>("L");
  label->set_key("greet");
  EXPECT_EQ(label->text(), "你好");
  // The count is in characters, not bytes: these two take six bytes in UTF-8.
  EXPECT_EQ(label->character_count(), 2);
  f.tr().set_locale("en");
  EXPECT_EQ(label->text(), "Hi there");
  EXPECT_EQ(label->character_count(), 8);
  label->set_text("plain");  // plain text no longer follows the locale
  f.tr().set_locale("zh");
  EXPECT_EQ(label->text(), "plain");
}

TEST(Label, MeasuresItsTextHeadlessAndWrapsInItsBox) {
  PresentationFixture f;
  auto* label = f.scene<Node2D>()->add<Label>("L", "balloons up and fruit away");
  label->set_font_size(40);
  Vec2 one_line = label->text_size();
  EXPECT_GT(one_line.x, 200.0);
  // Half the width of the single line forces at least one break; the height of 0 does not limit
  // the text.
  label->set_size({one_line.x / 2, 0});
  label->set_wrap(true);
  Vec2 wrapped = label->text_size();
  EXPECT_LE(wrapped.x, one_line.x / 2);
  // Two lines or more are expected, less one pixel for rounding.
  EXPECT_GE(wrapped.y, 2 * one_line.y - 1);
}

TEST(Label, KeySetBeforeEnteringTheTreeIsTranslatedOnEntry) {
  PresentationFixture f;
  f.tr().add("greet", "zh", "你好");
  auto label = std::make_unique<Label>("L");
  label->set_key("greet");
  // Outside the tree the label has no translation table to ask, so it shows the bare key until
  // add_child brings it in.
  EXPECT_EQ(label->text(), "greet");
  // add_child takes ownership and empties the unique_ptr, so the plain pointer is kept for the
  // check afterwards.
  Label* raw = label.get();
  f.scene<Node2D>()->add_child(std::move(label));
  EXPECT_EQ(raw->text(), "你好");
}

TEST(Label, ShownFractionCountsCodePoints) {
  Label label("L", "ab中文é!");  // 6 code points, 11 bytes
  ASSERT_EQ(label.character_count(), 6);
  // The count is rounded down and clamped to the text. For example 0.99 * 6 = 5.94 shows 5, so the
  // last character waits for a full 1.0, while -1.0 and 7.0 act as 0.0 and 1.0.
  const std::pair<double, int> cases[] = {{0.0, 0}, {1.0 / 6.0, 1}, {0.5, 3}, {0.99, 5},
                                          {1.0, 6}, {-1.0, 0},      {7.0, 6}};
  for (auto [fraction, shown] : cases) {
    label.set_shown_fraction(fraction);
    EXPECT_EQ(label.shown_characters(), shown) << fraction;
  }
}

TEST(Label, TypedByATweenRevealsOneCharacterPerStep) {
  PresentationFixture f;
  auto* scene = f.scene<Node2D>();
  auto* label = scene->add<Label>("L", "一二三四五");
  auto* tween = scene->add<Tween>();
  label->set_shown_fraction(0.0);
  tween->interpolate([label](double v) { label->set_shown_fraction(v); }, 0.0, 1.0, 0.25);
  // 0.05 s of 0.25 s is a fifth, so exactly one of the five characters is due. A sum of steps that
  // lands a hair under 1/5 must still count as one.
  f.tree.step_frames(3);  // 0.05 s
  EXPECT_EQ(label->shown_characters(), 1);
  // 15 steps in all make 0.25 s, the full length of the tween.
  f.tree.step_frames(12);
  EXPECT_EQ(label->shown_characters(), 5);
}

TEST(Utf8, PrefixAndLengthSurviveBrokenBytes) {
  EXPECT_EQ(utf8::length("a中b"), 3u);
  EXPECT_EQ(utf8::prefix("a中b", 2), "a中");
  // Asking for more characters than there are gives the whole text.
  EXPECT_EQ(utf8::prefix("a中b", 9), "a中b");
  std::string broken = "x\xe4\xb8y";  // a cut-off 3-byte sequence
  // Each byte of the cut-off sequence counts as one character: x, two bad bytes and y make 4. The
  // good y after them must not be swallowed.
  EXPECT_EQ(utf8::length(broken), 4u);
  EXPECT_EQ(utf8::decode(broken)[1], 0xFFFDu);
}

TEST(FontLibrary, FindsAFontWithChineseAndWrapsWithinTheBox) {
  FontLibrary fonts;
  ASSERT_TRUE(fonts.ready());
  const int size = 40;
  // The box fits "balloons up" with 2 pixels to spare, too little for another word, so the first
  // break is known.
  int wrap = fonts.line_width("balloons up", size) + 2;
  auto lines = fonts.layout("balloons up and fruit away", size, wrap);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "balloons up");
  for (auto& l : lines) EXPECT_LE(l.width, wrap) << l.text;
  EXPECT_EQ(lines[1].first_char, 12u);  // the space at the break is dropped
  // Chinese breaks between any two characters.
  int two = fonts.line_width("气球", size) + 1;
  // With room for two characters, five split into 2, 2 and 1, so the third line holds the last
  // character, at index 4.
  auto zh = fonts.layout("气球升起来", size, two);
  ASSERT_EQ(zh.size(), 3u);
  EXPECT_EQ(zh[2].text, "来");
  EXPECT_EQ(zh[2].first_char, 4u);
  // Explicit newlines always break; a word longer than the box is cut.
  EXPECT_EQ(fonts.layout("a\nb", size, 0).size(), 2u);
  // The box holds about three letters of a fifteen-letter word without spaces, so it must be cut
  // inside the word several times.
  EXPECT_GE(fonts.layout("unbreakableword", size, fonts.line_width("unb", size)).size(), 3u);
}

// --- Sprites ---------------------------------------------------------------------------------

SpriteFrames three_frames(bool loop) {
  // At 10 frames a second each picture lasts 0.1 s, so one pass of three takes 0.3 s, or 18 steps.
  // The picture files need not exist, as these tests never draw them.
  SpriteFrames frames;
  SpriteFrames::Animation a;
  a.frames = {"f0.svg", "f1.svg", "f2.svg"};
  a.fps = 10;
  a.loop = loop;
  frames.add("go", a);
  return frames;
}

TEST(AnimatedSprite, NonLoopingAnimationFinishesOnceOnItsLastFrame) {
  struct Case {
    bool backwards;
    int last_frame;
  };
  // Played forwards the animation must rest on frame 2, played backwards on frame 0.
  for (Case c : {Case{false, 2}, Case{true, 0}}) {
    PresentationFixture f;
    auto* s = f.scene<Node2D>()->add<AnimatedSprite>("S");
    s->set_frames(std::make_shared<SpriteFrames>(three_frames(false)));
    int finished = 0, changes = 0;
    s->animation_finished.connect([&] { ++finished; });
    // Connected before play(), so the jump to the last frame at a backwards start is counted too.
    s->frame_changed.connect([&] { ++changes; });
    s->play("go", c.backwards);
    f.tree.step_frames(17);  // 0.283 s: on the last frame, not yet over
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(s->frame(), c.last_frame);
    f.tree.step_frames(2);  // 0.3 s: the last frame has had its time
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(s->is_playing());
    // Half a second more shows that the end is signalled once and the sprite stays on its last
    // frame.
    f.tree.step_frames(30);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(s->frame(), c.last_frame);
    EXPECT_EQ(changes, 2 + (c.backwards ? 1 : 0));  // backwards starts by jumping to frame 2
  }
}

TEST(AnimatedSprite, LoopingWrapsAndScriptsCanAwaitTheEnd) {
  PresentationFixture f;
  auto* scene = f.scene<Node2D>();
  auto* loop = scene->add<AnimatedSprite>("Loop");
  loop->set_frames(std::make_shared<SpriteFrames>(three_frames(true)));
  loop->play("go");
  auto* once = scene->add<AnimatedSprite>("Once");
  once->set_frames(std::make_shared<SpriteFrames>(three_frames(false)));
  bool resumed = false;
  // The sprite and the flag are passed as parameters, not captured: parameters are copied into the
  // coroutine's frame, while captures would die with this temporary lambda before the script
  // resumes.
  scene->run([](AnimatedSprite* s, bool* done) -> Task {
    s->play("go");
    co_await s->finished();
    *done = true;
  }(once, &resumed));
  f.tree.step_frames(24);  // 0.4 s
  EXPECT_TRUE(loop->is_playing());
  // 0.4 s is four frame times; 4 modulo 3 puts the loop on frame 1 of its second lap.
  EXPECT_EQ(loop->frame(), 1);
  EXPECT_TRUE(resumed);
  LogCapture log;
  loop->play("nope");
  EXPECT_EQ(log.count("unknown animation: nope"), 1);
  // An unknown name is logged and leaves the current animation in place.
  EXPECT_EQ(loop->animation(), "go");
}

TEST(SpriteFrames, ParsesTheShippedFormatAndSkipsBadEntries) {
  auto frames = SpriteFrames::parse(R"({"animations": {
      "idle": {"fps": 8, "loop": true, "frames": ["a/0.svg", "a/1.svg"], "offset": [3, -4], "scale": 0.5},
      "defaults": {"frames": ["b.svg"]},
      "no_frames": {"fps": 8},
      "bad_fps": {"fps": -1, "frames": ["c.svg", 5]},
      "not_object": 3}})",
                                    "test");
  // A bad entry costs only itself: the parse succeeds and the good animations are there.
  ASSERT_TRUE(frames);
  const auto* idle = frames->find("idle");
  ASSERT_TRUE(idle);
  EXPECT_EQ(idle->frames.size(), 2u);
  EXPECT_EQ(idle->offset, (Vec2{3, -4}));
  EXPECT_DOUBLE_EQ(idle->scale, 0.5);
  // Without a "loop" value an animation loops.
  EXPECT_TRUE(frames->find("defaults")->loop);
  EXPECT_FALSE(frames->has("no_frames"));
  EXPECT_FALSE(frames->has("not_object"));
  // A rate that is not positive is replaced by 8, and the entry in the list that is not a string
  // is dropped while "c.svg" stays.
  EXPECT_DOUBLE_EQ(frames->find("bad_fps")->fps, 8.0);
  EXPECT_EQ(frames->find("bad_fps")->frames.size(), 1u);
  // Some of these are valid JSON but lack an "animations" object, which fails the whole parse.
  for (const char* garbage : {"", "{}", "{\"animations\": []}", "nul", "[]"})
    EXPECT_FALSE(SpriteFrames::parse(garbage, "garbage")) << garbage;
}

TEST(SpriteFrames, EveryShippedFramesFileLoadsWithExistingPictures) {
  AssetLocator assets{std::string(compiled_asset_dir())};
  // The list is kept by hand: a new frames file is covered once its path is added here.
  for (const char* path : {"actor/bear.frames.json", "actor/fox.frames.json"}) {
    auto frames = SpriteFrames::load(assets, path);
    ASSERT_TRUE(frames) << path;
    for (auto& name : frames->names())
      for (auto& picture : frames->find(name)->frames)
        EXPECT_TRUE(assets.exists(picture)) << path << ": " << picture;
  }
}

// --- AnimationPlayer -------------------------------------------------------------------------

TEST(AnimationPlayer, PlaysPropertyTracksBothWaysAndSignalsTheEnd) {
  PresentationFixture f;
  auto* scene = f.scene<Node2D>();
  auto* mask = scene->add<ColorRect>("Mask");
  auto* cam = scene->add<Camera>("Cam");
  auto* player = scene->add<AnimationPlayer>();
  auto& a = player->add_animation("cover", 0.5);
  a.property("Mask", "opacity").key(0.0, 0.0).key(0.5, 1.0);
  // A boolean cannot be blended, so it switches when its key is reached: hidden before 0.25 s,
  // visible from then on.
  a.property("Mask", "visible").key(0.0, false).key(0.25, true);
  a.property("Cam", "zoom").key(0.0, 1.0).key(0.5, 2.0);
  std::vector<std::string> finished;
  player->animation_finished.connect([&](const std::string& n) { finished.push_back(n); });

  player->play("cover");
  EXPECT_DOUBLE_EQ(mask->opacity(), 0.0);  // the start pose applies at once
  EXPECT_FALSE(mask->visible());
  f.tree.step_frames(15);  // 0.25 s
  // 0.25 s is half of the 0.5 s track, so the opacity, moving evenly from 0 to 1, stands at 0.5.
  EXPECT_NEAR(mask->opacity(), 0.5, 1e-9);
  EXPECT_TRUE(mask->visible());
  f.tree.step_frames(15);
  EXPECT_DOUBLE_EQ(cam->zoom(), 2.0);
  EXPECT_EQ(finished, std::vector<std::string>{"cover"});
  EXPECT_FALSE(player->is_playing());

  player->play_backwards("cover");
  EXPECT_DOUBLE_EQ(mask->opacity(), 1.0);
  // 30 steps cover the length; the extra one makes sure that rounding in the summed time cannot
  // leave the end unreached.
  f.tree.step_frames(31);
  EXPECT_DOUBLE_EQ(mask->opacity(), 0.0);
  EXPECT_FALSE(mask->visible());
  EXPECT_EQ(finished.size(), 2u);
  EXPECT_DOUBLE_EQ(player->length("cover"), 0.5);
  // An unknown animation has length 0 rather than being an error.
  EXPECT_DOUBLE_EQ(player->length("nope"), 0.0);
}

TEST(AnimationPlayer, CallKeysFireOnceEachInPlayOrderAndLoopsFireEveryLap) {
  PresentationFixture f;
  auto* player = f.scene<Node2D>()->add<AnimationPlayer>();
  std::string calls;
  player->register_method("mid", [&] { calls += "m"; });
  auto& a = player->add_animation("a", 1.0);
  // A call key takes either a function or the name of a registered method. The keys at 0.0 and 1.0
  // sit on the very ends, where a key is most easily missed or fired twice.
  a.call(0.0, [&] { calls += "s"; }).call(0.5, "mid").call(1.0, [&] { calls += "e"; });
  player->play("a");
  // 70 steps are about 1.17 s, past the end at 1 s, so the last key is due and any repeat would
  // show up in the string.
  f.tree.step_frames(70);
  EXPECT_EQ(calls, "sme");
  calls.clear();
  player->play_backwards("a");
  f.tree.step_frames(70);
  EXPECT_EQ(calls, "ems");

  calls.clear();
  auto& loop = player->add_animation("loop", 0.5, true);
  loop.call(0.25, [&] { calls += "x"; });
  player->play("loop");
  // In 1 s the 0.5 s loop passes its key at 0.25 s and again at 0.75 s.
  f.tree.step_frames(60);  // two laps
  EXPECT_EQ(calls, "xx");
  EXPECT_TRUE(player->is_playing());
}

TEST(AnimationPlayer, ScriptsAwaitTheEndAndJsonBuildsTheSameAnimation) {
  PresentationFixture f;
  auto* scene = f.scene<Node2D>();
  auto* mask = scene->add<ColorRect>("Mask");
  auto* player = scene->add<AnimationPlayer>();
  LogCapture log;
  // The text mixes good tracks with a key whose time is a string, a track without a path, a call
  // to a method nobody registered and an animation without a length. The load succeeds and drops
  // what it cannot use.
  ASSERT_TRUE(player->load_json(R"({"animations": {"fade": {"length": 0.5, "tracks": [
      {"path": "Mask", "property": "opacity",
       "keys": [{"time": 0, "value": 1}, {"time": 0.5, "value": 0, "trans": "sine", "ease": "in_out"},
                {"time": "x", "value": 1}]},
      {"path": "Mask", "property": "color", "keys": [{"time": 0, "value": [1, 0, 0, 1]}]},
      {"property": 5}],
      "calls": [{"time": 0.5, "method": "unregistered"}]},
    "no_length": {}}})",
                                "test"));
  EXPECT_FALSE(player->has_animation("no_length"));
  EXPECT_EQ(log.count("bad key"), 1);
  EXPECT_EQ(log.count("bad track"), 1);
  bool done = false;
  scene->run([](AnimationPlayer* p, bool* d) -> Task {
    p->play("fade");
    co_await p->finished();
    *d = true;
  }(player, &done));
  // Checked before any step: the script runs up to its first co_await inside run(), and play() has
  // applied the keys at time 0.
  EXPECT_EQ(mask->color(), (Color{1, 0, 0, 1}));
  // 29 steps are 0.483 s, just short of the 0.5 s end; two more pass it.
  f.tree.step_frames(29);
  EXPECT_FALSE(done);
  f.tree.step_frames(2);
  EXPECT_TRUE(done);
  EXPECT_DOUBLE_EQ(mask->opacity(), 0.0);
  // The unknown method is reported when its key is reached, and the animation still ends and wakes
  // the script.
  EXPECT_EQ(log.count("unknown method: unregistered"), 1);
  for (const char* garbage : {"", "{", "{\"animations\": 3}", "[]"})
    EXPECT_FALSE(player->load_json(garbage, "garbage")) << garbage;
}

TEST(AnimationPlayer, MissingNodesAndPropertiesAreLoggedNotFatal) {
  PresentationFixture f;
  auto* scene = f.scene<Node2D>();
  scene->add<Node>("Plain");
  auto* player = scene->add<AnimationPlayer>();
  auto& a = player->add_animation("a", 0.1);
  a.property("Nobody", "opacity").key(0, 1.0);
  // Here the node exists but has no such property, a different failure from the missing node
  // above.
  a.property("Plain", "zoom").key(0, 1.0);
  LogCapture log;
  player->play("a");
  // The animation lasts 6 steps, yet each problem must be logged once and not on every step.
  f.tree.step_frames(10);
  EXPECT_EQ(log.count("node not found: Nobody"), 1);
  EXPECT_EQ(log.count("unknown property: zoom"), 1);
}

// --- Window and assets ---------------------------------------------------------------------

TEST(Window, LetterboxesTheFieldAndMapsPointsBack) {
  struct Case {
    double w, h;
    Rect box;
  };
  // The field is scaled by the smaller ratio and centred. For 1000 x 1000 that is 1000 / 2560 =
  // 0.390625, so the height is 562.5 and each bar is (1000 - 562.5) / 2 = 218.75.
  const Case cases[] = {{960, 540, {0, 0, 960, 540}},
                        {1000, 1000, {0, 218.75, 1000, 562.5}},
                        {3000, 1440, {220, 0, 2560, 1440}}};
  for (auto& c : cases) EXPECT_EQ(letterbox(2560, 1440, c.w, c.h), c.box) << c.w << "x" << c.h;

  Window window;
  Window::Options o;
  o.width = 1280;
  o.height = 540;  // bars left and right
  o.hidden = true;
  o.software = true;
  ASSERT_TRUE(window.open(o));
  // The scale is 540 / 1440 = 0.375, so the field is 960 wide with bars of 160. The point maps to
  // (640 - 160) / 0.375 = 1280 and 270 / 0.375 = 720.
  Vec2 centre = window.to_logical(640, 270);
  EXPECT_NEAR(centre.x, 1280, 1e-6);
  EXPECT_NEAR(centre.y, 720, 1e-6);
  // (100 - 160) / 0.375 = -160: points on a bar map outside the field instead of being clamped to
  // its edge.
  EXPECT_LT(window.to_logical(100, 10).x, 0.0);  // on the left bar
  int seen = 0;
  // Opening a window may queue events of its own, so only the pushed type is counted.
  window.event.connect([&](const SDL_Event& e) { seen += e.type == SDL_USEREVENT; });
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  EXPECT_TRUE(window.pump_events());
  EXPECT_EQ(seen, 1);
}

TEST(AssetLocator, EnvironmentOverridesTheBuiltInFolder) {
  std::string built_in(compiled_asset_dir());
  // Cleared first, so a value set in the shell that runs the tests cannot decide the result.
  unsetenv(AssetLocator::kEnvOverride);
  EXPECT_EQ(AssetLocator::discover(built_in).root(), built_in);
  std::string other = std::string(ZK_TEST_DATA_DIR);
  setenv(AssetLocator::kEnvOverride, other.c_str(), 1);
  EXPECT_EQ(AssetLocator::discover(built_in).root(), other);
  // The environment belongs to the whole process, so the variable is removed before later tests
  // look for assets.
  unsetenv(AssetLocator::kEnvOverride);
  AssetLocator a("/root/asset");
  EXPECT_EQ(a.path("actor/bear/idle_0.svg"), "/root/asset/actor/bear/idle_0.svg");
  // A missing file gives an empty result, not an empty text.
  EXPECT_FALSE(AssetLocator(built_in).read_text("no/such/file.json"));
}

}  // namespace
}  // namespace zk::test
