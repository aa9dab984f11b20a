/*
 * Checks by drawn pixels which picture the archive select panel shows for a saved game. Each case
 * writes a magenta picture or leaves it out, saves one archive record that points at it and
 * presses the button that opens the panel. The tree is then drawn into memory and one pixel inside
 * the view tells the picture from the scenery.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/core/files.h"
#include "engine/render/renderer.h"
#include "tests/lobby/lobby_fixture.h"

namespace zk::test {
namespace {

// The lobby drawn by a software renderer into memory.
struct DrawnLobby : LobbyFixture {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 256, 144, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>(sdl, context);
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;

  // Teardown runs against the order of creation: the renderer works through the SDL renderer,
  // which draws into the surface, so each must go before what it stands on.
  ~DrawnLobby() {
    renderer.reset();
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  void draw() {
    renderer->set_render_scale(1.0);
    renderer->draw_tree(tree);
    pixels = renderer->read_frame(width, height);
  }
  // Valid after draw() has filled pixels, and p must lie inside the frame, since the index is not
  // checked.
  const uint8_t* at(Vec2 p) const {
    return &pixels[(static_cast<size_t>(p.y) * width + static_cast<size_t>(p.x)) * 4];
  }
};

TEST(LobbySnapshot, ArchiveViewShowsItsOwnSavedPictureElseTheScenery) {
  struct Case {
    const char* what;
    bool inside_archive_dir;
    bool written;
    bool shown;
  };
  const Case cases[] = {
      {"the archive's own picture", true, true, true},
      {"a picture outside the archive directory", false, true, false},
      {"a picture that is missing", true, false, false},
  };
  for (const Case& c : cases) {
    DrawnLobby g;
    auto& archives = g.context.get<GlobalArchive>();
    // The outside case still writes a real picture, so its place alone can keep it from being
    // shown.
    std::string dir = c.inside_archive_dir ? archives.archiveDir() : g.data_dir;
    std::string picture = files::join(dir, "snapshot_20240101_93000.png");
    if (c.written) {
      std::filesystem::create_directories(dir);
      std::vector<uint8_t> px;
      for (int i = 0; i < 16 * 9; ++i) px.insert(px.end(), {255, 0, 255, 255});
      ASSERT_TRUE(write_png_scaled(px.data(), 16, 9, picture, 477, 268)) << c.what;
    }
    Archive a;
    a.archive_id = "0";
    a.game_level = GameScene::LEVEL2_1;
    a.update_time = "20240101_93000";
    a.game_snapshot = picture;
    PlayerInfo p;
    p.client_id = "zephyrkin_0";
    p.player_type = PlayerType::P1;
    p.character_type = CharacterType::PIG;
    a.players[p.client_id] = p;
    archives.archive_total = {a};
    ASSERT_TRUE(archives.saveArchive(false));
    g.press("UI/GameEntryPanel/SelectArchiveButton");
    ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ARCHIVE_SELECT) << c.what;
    g.draw();
    auto* view = g.node<Node2D>("UI/ArchiveSelectPanel/ArchiveView/Snapshot");
    const uint8_t* px = g.at(view->global_transform().apply({390, 150}));
    // The limits leave a little room for rounding when the picture is scaled and drawn.
    bool magenta = px[0] > 250 && px[1] < 5 && px[2] > 250;
    EXPECT_EQ(magenta, c.shown) << c.what << ": " << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
  }
}

}  // namespace
}  // namespace zk::test
