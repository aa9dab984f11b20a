/*
 * Tests the serving of a web build twice over: first by asking WebFileServer directly for replies
 * from a folder written to disk, then with raw HTTP requests on a loopback socket to the WebSocket
 * server that shares its port. Each site is written before it is loaded, and the manifest in it
 * decides what may be served, so the cases vary either the manifest or the request. In the socket
 * tests the server is polled from the tree, so a reply arrives only while frames are being
 * stepped.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/files.h"
#include "network/web_file_server.h"
#include "network/websocket_client.h"
#include "network/websocket_server.h"
#include "transport_fixture.h"

namespace zk {
namespace {

namespace fs = std::filesystem;

// A site folder: the listed files, one listed with the wrong size, and files beside them (and
// above them) that are not listed and must never be served.
struct Site {
  // The folder that gets loaded. Its parent belongs to the test as well, since the destructor
  // deletes it whole, so this must stay a subfolder of a directory made only for the test.
  std::string dir;
  Site() {
    // The process id keeps test processes that run side by side apart. Within one process the path
    // is the same each time, so two Sites must not be alive at once.
    std::string root = (fs::temp_directory_path() / fs::path("zk_web_site_" + std::to_string(::getpid()))).string();
    fs::remove_all(root);
    dir = files::join(root, "site");
    files::make_dirs(dir);
    put(files::join(root, "outside.txt"), "outside");
    put("index.html", "<html>page</html>");
    put("zephyrkin.js", "script();");
    put("zephyrkin.js.gz", "GZ-script");
    // The length is given because the content starts with a zero byte: built from the bare
    // literal, the string would be empty and not match the 4 bytes the manifest lists.
    put("zephyrkin.wasm", std::string("\0asm", 4));
    put("zephyrkin.data", "data");
    put("secret.txt", "not listed");
    put("sub.js", "in a folder");
    // The sizes of the good entries are the real ones, such as 17 for the page and 9 for the
    // script, while the data file has 4 bytes and is listed with 99. The outside file is listed
    // with its true 7 bytes, so only its name can be the reason to refuse it. Bad entries must not
    // make the load fail.
    manifest("index.html 17\nzephyrkin.js 9\nzephyrkin.wasm 4\nzephyrkin.data 99\n"
             "../outside.txt 7\nsub/sub.js 11\n.hidden 1\nweb_manifest.txt 1\n# a comment\n");
  }
  ~Site() { fs::remove_all(fs::path(dir).parent_path()); }
  // A name starting with a slash is taken as a full path, which is how a file gets written beside
  // the site folder; other names go inside it. The name must not be empty, because its first
  // character is read.
  void put(const std::string& name, const std::string& content) const {
    files::write_file_atomic(name.front() == '/' ? name : files::join(dir, name), content);
  }
  void manifest(const std::string& text) const { put("web_manifest.txt", text); }
};

TEST(WebFileServer, ServesOnlyTheListedFilesByTheirOwnNames) {
  Site site;
  WebFileServer web;
  ASSERT_TRUE(web.load(site.dir));
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* type;  // nullptr: not checked
    const char* body;  // nullptr: not checked
  } cases[] = {
      {"GET", "/", 200, "text/html; charset=utf-8", "<html>page</html>"},
      {"GET", "/index.html?autoplay=1&record=1", 200, nullptr, "<html>page</html>"},
      {"GET", "/zephyrkin.wasm", 200, "application/wasm", nullptr},
      {"GET", "/zephyrkin.js#x", 200, "text/javascript; charset=utf-8", "script();"},
      // On disk but not listed, listed with another size, or names that are not plain.
      {"GET", "/secret.txt", 404, nullptr, nullptr},
      {"GET", "/web_manifest.txt", 404, nullptr, nullptr},
      {"GET", "/zephyrkin.data", 404, nullptr, nullptr},
      {"GET", "/../outside.txt", 404, nullptr, nullptr},
      {"GET", "/sub/sub.js", 404, nullptr, nullptr},
      {"GET", "/%2e%2e/outside.txt", 404, nullptr, nullptr},
      {"GET", "//index.html", 404, nullptr, nullptr},
      {"GET", "/./index.html", 404, nullptr, nullptr},
      {"GET", "index.html", 404, nullptr, nullptr},
      {"GET", "", 404, nullptr, nullptr},
      {"POST", "/", 405, nullptr, nullptr},
      {"HEAD", "/", 405, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target);
    WebFileServer::Reply r = web.respond(c.method, c.target, false);
    EXPECT_EQ(r.status, c.status);
    // Refusals must carry a body too; stopping here keeps the checks below from dereferencing
    // null.
    ASSERT_TRUE(r.body);
    if (c.type) {
      EXPECT_EQ(r.content_type, c.type);
    }
    if (c.body) {
      EXPECT_EQ(*r.body, c.body);
    }
    // The refused targets include "/../outside.txt", so this fails if the file's content leaks and
    // also if the error text repeats the requested path.
    if (c.status != 200) {
      EXPECT_EQ(r.body->find("outside"), std::string::npos);
    }
  }
}

// The manifest lists the script but not its .gz neighbour, so the packed copy is served on the
// strength of the listed name. Its content is not real gzip data, only a marker showing which of
// the two files was sent.
TEST(WebFileServer, GzipCopyOnlyForClientsThatTakeIt) {
  Site site;
  WebFileServer web;
  ASSERT_TRUE(web.load(site.dir));
  WebFileServer::Reply plain = web.respond("GET", "/zephyrkin.js", false);
  WebFileServer::Reply packed = web.respond("GET", "/zephyrkin.js", true);
  EXPECT_FALSE(plain.gzip);
  EXPECT_EQ(*plain.body, "script();");
  EXPECT_TRUE(packed.gzip);
  EXPECT_EQ(*packed.body, "GZ-script");
  // No copy: the file itself, whatever the client takes.
  EXPECT_FALSE(web.respond("GET", "/", true).gzip);
}

TEST(WebFileServer, WithoutAUsableManifestEveryRequestSaysThereIsNoWebBuild) {
  Site site;
  // Three ways to have no start page: nothing listed, a valid file listed without index.html, and
  // an index.html whose path leads out of the folder.
  for (const char* manifest : {"", "zephyrkin.js 9\n", "../index.html 17\n"}) {
    SCOPED_TRACE(manifest);
    site.manifest(manifest);
    WebFileServer web;
    EXPECT_FALSE(web.load(site.dir));
    EXPECT_FALSE(web.available());
    WebFileServer::Reply r = web.respond("GET", "/", true);
    EXPECT_EQ(r.status, 404);
    EXPECT_NE(r.body->find("no web build"), std::string::npos);
  }
  WebFileServer none;
  EXPECT_FALSE(none.load(site.dir + "/missing"));
  EXPECT_FALSE(none.load(""));
}

// The room server's port: a plain GET is answered from the web build and the connection closes;
// a WebSocket upgrade on the same port joins as before.
struct WebPortTest : test::TransportFixture {
  // Sends one request and returns all that comes back, headers and body, once the server has
  // closed the connection. If it stays open past the default five seconds, the test fails and the
  // partial reply is returned.
  std::string get(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The kernel completes a loopback connect for a listening socket before the server accepts it,
    // so this blocking call needs no frame to be stepped.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    // Nothing reads the request until frames are stepped below, so it has to fit into the socket
    // buffers or this call would hang.
    EXPECT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string reply;
    bool closed = false;
    frames_until([&] {
      char buf[4096];
      // A blocking read would stop the same thread that has to step the server, and no reply would
      // ever come.
      ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) reply.append(buf, static_cast<size_t>(n));
      // Zero means an orderly close. A negative result, whether for no data yet or for an error,
      // keeps the loop waiting.
      closed = n == 0;
      return closed;
    });
    EXPECT_TRUE(closed) << "the server keeps the connection open";
    ::close(fd);
    return reply;
  }
};

TEST_F(WebPortTest, PlainGetsAreServedAndUpgradesStillJoin) {
  Site site;
  auto web = std::make_shared<WebFileServer>();
  ASSERT_TRUE(web->load(site.dir));
  auto* server = scene()->add<WebSocketServer>();
  int joined = 0;
  server->on_ws_server_connected.connect([&](int) { ++joined; });
  server->serve_files(web);
  // Port 0 lets the system pick a free port, which the requests then read back from the server.
  ASSERT_TRUE(server->Start(0, "127.0.0.1"));

  std::string page = get(server->port(), "GET /?autoplay=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n\r\n");
  // Finding the text at position 0 means that the reply begins with this status line.
  EXPECT_EQ(page.rfind("HTTP/1.1 200", 0), 0u) << page;
  EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
  // The blank line is part of the searched text, so the body must follow the headers directly.
  EXPECT_NE(page.find("\r\n\r\n<html>page</html>"), std::string::npos);
  std::string script = get(server->port(), "GET /zephyrkin.js HTTP/1.1\r\nHost: h\r\nAccept-Encoding: br, gzip\r\n\r\n");
  EXPECT_NE(script.find("Content-Encoding: gzip"), std::string::npos);
  EXPECT_NE(script.find("\r\n\r\nGZ-script"), std::string::npos);
  std::string secret = get(server->port(), "GET /secret.txt HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(secret.rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(secret.find("not listed"), std::string::npos);
  // A request that is not HTTP at all, or too large a head, is dropped without a word.
  EXPECT_EQ(get(server->port(), "\x16\x03\x01 not http\r\n\r\n"), "");
  EXPECT_EQ(get(server->port(), "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a') + "\r\n\r\n"), "");

  auto* client = scene()->add<WebSocketClient>();
  ASSERT_TRUE(client->Connect("ws://127.0.0.1:" + std::to_string(server->port())));
  // The five plain requests above went through the same port, so a count of exactly one shows that
  // none of them was reported as a joined client.
  ASSERT_TRUE(frames_until([&] { return client->is_connected() && joined == 1; }));
  EXPECT_EQ(server->channel_ids().size(), 1u);
}

// No files are handed to this server, yet a browser gets the same explanation as with an unusable
// manifest, not a silent close.
TEST_F(WebPortTest, AHostWithoutAWebBuildSaysSo) {
  auto* server = scene()->add<WebSocketServer>();
  ASSERT_TRUE(server->Start(0, "127.0.0.1"));
  std::string reply = get(server->port(), "GET / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_NE(reply.find("no web build"), std::string::npos);
}

}  // namespace
}  // namespace zk
