#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zk {

// The web build's files, as the room server's port serves them to browsers (so a page from
// http://HOST:PORT/ joins ws://HOST:PORT/). Only the files its manifest names ("web_manifest.txt"
// in the site folder: one "NAME SIZE" a line) are served, each by its fixed name; a request's
// path is only ever compared with those names, never joined to a folder. A file is read when
// first asked for and kept; one whose size is not the manifest's is not served.
class WebFileServer {
 public:
  struct Reply {
    int status = 404;
    std::string content_type = "text/plain; charset=utf-8";
    bool gzip = false;  // the body is the file's gzip copy ("Content-Encoding: gzip")
    std::shared_ptr<const std::string> body;
  };

  // Reads the manifest of `site_dir`; false (logged) when there is no usable one, and then every
  // request is answered 404 with a line saying this host has no web build.
  bool load(const std::string& site_dir);
  bool available() const { return !files_.empty(); }
  const std::string& site_dir() const { return dir_; }

  // The reply to a request line's method and target ("/", "/index.html?x=1", …).
  Reply respond(std::string_view method, std::string_view target, bool accepts_gzip);

  // Where a host looks for the web build: $ZK_WEB_DIR when set (only there), else `build-web/site`
  // of the source tree the build came from; "" when there is none.
  static std::string find_site_dir();

 private:
  struct File {
    std::string name;
    size_t size = 0;
    std::shared_ptr<const std::string> data, gz;
    bool tried = false;
  };
  bool read(File& f);

  std::string dir_;
  std::map<std::string, File, std::less<>> files_;  // by name, without the leading '/'
};

}  // namespace zk
