#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "global/global_bindings.h"
#include "global/global_struct.h"
#include "global/global_volume.h"
#include "global/global_window.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// The build this test belongs to: its program lives in <build>/tests/.
fs::path build_dir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path source_dir() { return fs::path(ZK_SOURCE_ASSET_DIR).parent_path(); }

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

struct Command {
  int status = -1;
  std::string out;
  std::vector<std::string> lines() const {
    std::vector<std::string> l;
    std::istringstream in(out);
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
  }
};

// Runs a shell command with its standard output (and error, with `merge`) captured.
Command run(const std::string& command, const fs::path& scratch, bool merge = true) {
  fs::path out = scratch / "command.out";
  std::string full = command + " > " + quote(out) + (merge ? " 2>&1" : " 2>/dev/null");
  Command r;
  int raw = std::system(full.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  r.out = ss.str();
  return r;
}

struct Scratch {
  fs::path dir;
  explicit Scratch(const std::string& name)
      : dir(fs::temp_directory_path() / ("zk_install_" + name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

// The home screen after a second, drawn by `binary` (ZK_ASSET_DIR unset).
Command home_screenshot(const fs::path& binary, const fs::path& png, const fs::path& scratch) {
  fs::path data = png.parent_path() / (png.stem().string() + "_data");
  return run("env -u ZK_ASSET_DIR " + quote(binary) + " --headless --frames 60 --seed 1 --language en --data-dir " +
                 quote(data) + " --screenshot " + quote(png),
             scratch);
}

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};

Picture load(const fs::path& png) {
  Picture p;
  int n = 0;
  unsigned char* px = stbi_load(png.c_str(), &p.w, &p.h, &n, 3);
  if (px) p.rgb.assign(px, px + static_cast<size_t>(p.w) * p.h * 3);
  stbi_image_free(px);
  return p;
}

// The share of the screen taken by its most common colour (in steps of 16 per channel). The home
// screen draws its sky, hills and title over the whole screen; without its assets the game shows
// the raw keys of its texts on a plain ground (well over 90 % one colour).
double plain_share(const Picture& p) {
  std::vector<size_t> count(4096, 0);
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) ++count[(p.rgb[i] >> 4) << 8 | (p.rgb[i + 1] >> 4) << 4 | (p.rgb[i + 2] >> 4)];
  size_t best = *std::max_element(count.begin(), count.end());
  return p.rgb.empty() ? 1.0 : static_cast<double>(best) / static_cast<double>(p.rgb.size() / 3);
}

TEST(Install, AnInstalledGameRunsFromWhereverItsPrefixIsMoved) {
  Scratch s("prefix");
  fs::path first = s.dir / "first", moved = s.dir / "moved";
  Command inst = run("cmake --install " + quote(build_dir()) + " --prefix " + quote(first), s.dir);
  ASSERT_EQ(inst.status, 0) << inst.out;
  std::vector<std::string> installed_files = {
      std::string(ZK_INSTALL_BINDIR) + "/zephyrkin", "share/zephyrkin/i18n/translation.json",
      "share/applications/zephyrkin.desktop", "share/metainfo/org.zephyrkin.Zephyrkin.metainfo.xml",
      "share/icons/hicolor/scalable/apps/zephyrkin.svg", "share/icons/hicolor/48x48/apps/zephyrkin.png",
      "share/icons/hicolor/512x512/apps/zephyrkin.png", "share/man/man6/zephyrkin.6"};
  if (ZK_INSTALL_LICENSES) {
    installed_files.push_back("share/doc/zephyrkin/copyright");
    installed_files.push_back("share/doc/zephyrkin/licenses/zephyrkin.txt");
  }
  for (const std::string& f : installed_files) EXPECT_TRUE(fs::exists(first / f)) << f;
  // The desktop's own checks of the menu entry and the metainfo (offline: nothing to fetch).
  Command desktop = run("desktop-file-validate " + quote(first / "share/applications/zephyrkin.desktop"), s.dir);
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  EXPECT_EQ(desktop.out, "");
  Command meta = run("appstreamcli validate --no-net " + quote(first / "share/metainfo/org.zephyrkin.Zephyrkin.metainfo.xml"), s.dir);
  EXPECT_EQ(meta.status, 0) << meta.out;
  fs::rename(first, moved);

  Command installed = home_screenshot(moved / ZK_INSTALL_BINDIR / "zephyrkin", s.dir / "installed.png", s.dir);
  ASSERT_EQ(installed.status, 0) << installed.out;
  EXPECT_NE(installed.out.find("AssetLocator discover, installed: " + (moved / "share" / "zephyrkin").string()),
            std::string::npos)
      << installed.out;
  Command built = home_screenshot(build_dir() / "zephyrkin", s.dir / "built.png", s.dir);
  ASSERT_EQ(built.status, 0) << built.out;

  Picture a = load(s.dir / "installed.png"), b = load(s.dir / "built.png");
  ASSERT_GT(a.w, 0);
  EXPECT_LT(plain_share(a), 0.5) << "the home screen is not drawn";
  EXPECT_EQ(a.w, b.w);
  EXPECT_EQ(a.h, b.h);
  EXPECT_TRUE(a.rgb == b.rgb) << "the installed game draws another home screen than the built one";
}

TEST(Install, ABuildInAnyFolderFindsTheSourceAssets) {
  Scratch s("elsewhere");
  // The built binary, away from the source tree: neither next to asset/ nor above it.
  fs::path copy = s.dir / "bin" / "zephyrkin";
  fs::create_directories(copy.parent_path());
  fs::copy_file(build_dir() / "zephyrkin", copy);
  Command r = run(quote(copy) + " --headless --frames 1 --data-dir " + quote(s.dir / "data"), s.dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("AssetLocator discover, built-in: " + (source_dir() / "asset").string()), std::string::npos)
      << r.out;
  // A fresh configure outside the tree hands the unit that reads it the source's asset folder.
  Command cfg = run("cmake -S " + quote(source_dir()) + " -B " + quote(s.dir / "build") +
                    " -G Ninja -DZK_BUILD_TESTS=OFF -DZK_BUILD_BENCH=OFF",
                s.dir);
  ASSERT_EQ(cfg.status, 0) << cfg.out;
  std::ifstream in(s.dir / "build" / "compile_commands.json");
  std::stringstream ss;
  ss << in.rdbuf();
  std::string commands = ss.str();
  size_t unit = commands.find("engine/render/asset_locator.cpp\"");
  ASSERT_NE(unit, std::string::npos);
  size_t entry = commands.rfind('{', unit);
  std::string def = "ZK_BUILD_ASSET_DIR=\\\\\\\"" + (source_dir() / "asset").string() + "\\\\\\\"";
  EXPECT_NE(commands.substr(entry, unit - entry).find(def), std::string::npos) << commands.substr(entry, unit - entry);
}

TEST(Install, WithoutItsAssetsTheGameSaysSoInOneLineAndEndsWithTwo) {
  Scratch s("none");
  Command r = run("ZK_ASSET_DIR=" + quote(s.dir / "nothing-here") + " " + quote(build_dir() / "zephyrkin") +
                  " --headless --frames 1 --data-dir " + quote(s.dir / "data"),
              s.dir);
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(r.lines().size(), 1u) << r.out;
  EXPECT_NE(r.out.find("AssetLocator discover, failed"), std::string::npos) << r.out;
}

TEST(Install, VersionAndHelp) {
  Scratch s("help");
  Command v = run(quote(build_dir() / "zephyrkin") + " --version", s.dir);
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("zephyrkin ", 0), 0u) << v.out;
  Command h = run(quote(build_dir() / "zephyrkin") + " --help", s.dir);
  EXPECT_EQ(h.status, 0);
  // One line per option, each with its help.
  for (const char* option : {"--headless", "--frames", "--audio-out", "--version", "--help"}) {
    size_t at = h.out.find("  " + std::string(option));
    ASSERT_NE(at, std::string::npos) << option;
    std::string line = h.out.substr(at, h.out.find('\n', at) - at);
    EXPECT_GT(line.size(), std::string(option).size() + 10) << line;
  }
}

// The man page and the README name every option the program lists, so neither falls behind when
// an option is added; the man page also names every file the game keeps.
TEST(Install, ManPageAndReadmeNameEveryOptionAndTheManPageEveryFile) {
  Scratch s("docs");
  Command h = run(quote(build_dir() / "zephyrkin") + " --help", s.dir);
  ASSERT_EQ(h.status, 0);
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  std::string man = read(source_dir() / "packaging" / "zephyrkin.6");
  for (size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
  std::string readme = read(source_dir() / "README.md");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(readme.empty());
  std::vector<std::string> options;
  for (const std::string& line : h.lines())
    if (line.rfind("  --", 0) == 0) options.push_back(line.substr(2, line.find_first_of(" \t", 2) - 2));
  ASSERT_GT(options.size(), 20u) << h.out;
  // The option as a whole word: "--port" is not found in "--portal".
  auto names = [](const std::string& text, const std::string& o) {
    for (size_t at = text.find(o); at != std::string::npos; at = text.find(o, at + 1)) {
      char next = at + o.size() < text.size() ? text[at + o.size()] : ' ';
      if (!std::isalnum(static_cast<unsigned char>(next)) && next != '-') return true;
    }
    return false;
  };
  for (const std::string& o : options) {
    EXPECT_TRUE(names(man, o)) << o << " is not in packaging/zephyrkin.6";
    EXPECT_TRUE(names(readme, "`" + o)) << o << " is not in README.md";
  }
  size_t files = man.find(".SH FILES");
  ASSERT_NE(files, std::string::npos);
  for (std::string_view f : {kSettingFilePath, kBindingsFilePath, kVolumeFilePath, kProgressFilePath, kRankFilePath,
                             kArchiveFilePath, kWindowFilePath})
    EXPECT_NE(man.find(std::string(f), files), std::string::npos) << f << " is not under FILES";
}

}  // namespace
}  // namespace zk::test
