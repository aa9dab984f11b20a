#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/render/svg_raster.h"

namespace zk {

// A picture rasterised turned, cut to what shows: its top-left lies at (origin_x, origin_y) from
// the corner the picture had unturned.
struct TurnedImage {
  SvgDocument::Image image;
  int origin_x = 0;
  int origin_y = 0;
};

// Rasterises `doc` at `scale`, turned by `angle`; `mirror`: the picture turned by -angle and
// then mirrored left to right (librsvg leaves parts out when it draws into a mirrored context).
TurnedImage rasterise_turned_cut(const SvgDocument& doc, double scale, double angle, bool mirror,
                                 bool straight_alpha);

// Cuts the fully transparent rows and columns off an image's edges, moving its origin with them.
void crop_transparent(SvgDocument::Image& img, int& origin_x, int& origin_y);
// Mirrors ARGB rows in place: left to right (bit 1) and top to bottom (bit 2).
void mirror_pixels(std::vector<uint32_t>& px, int w, int h, int mirror);

// Worker threads that rasterise pictures ahead of the frames that show them. Each job is one
// picture at one size (and one angle step, when turned), named by its path and the renderer's
// raster key; every worker
// parses the documents it needs itself, so nothing is shared with the drawing thread but the
// queue. Finished images are handed back to the drawing thread, which uploads them.
class TurnedRasterWorkers {
 public:
  struct Job {
    std::string path;  // as the renderer names the picture
    std::string file;  // where it is read from
    int key = 0;
    double scale = 1.0;
    bool turned = false;
    double angle = 0.0;  // turned: by this angle, mirrored left to right by `mirror`
    bool mirror = false;
    int mirror_bits = 0;  // unturned: mirrored as mirror_pixels() does
    bool straight_alpha = false;
    uint64_t generation = 0;
  };
  struct Done {
    Job job;
    TurnedImage out;
    double width = 0.0, height = 0.0;  // the picture's own size, 0 when it cannot be read
  };

  explicit TurnedRasterWorkers(size_t threads = 2) : threads_wanted_(threads) {}
  ~TurnedRasterWorkers();
  TurnedRasterWorkers(const TurnedRasterWorkers&) = delete;
  TurnedRasterWorkers& operator=(const TurnedRasterWorkers&) = delete;

  // Whether jobs run at all (a page has one thread: there, nothing is made ahead).
  static bool available();
  // Queues a job; the workers start with the first one.
  void add(Job job);
  // Whether a job for this raster is queued, running or finished and not yet taken.
  bool pending(const std::string& path, int key) const;
  // A job for this raster not started yet leaves the queue (true): the caller makes it itself.
  // One running is waited for (then it is among finished()).
  bool take_or_wait(const std::string& path, int key);
  // Up to `most` finished jobs, oldest first; with a path, only the one for that raster.
  std::vector<Done> finished(size_t most = SIZE_MAX, const std::string* path = nullptr, int key = 0);
  // Waits until no job is queued or running.
  void wait_idle();
  // Forgets the queued jobs (a new scene); running ones still finish.
  void drop_queued();
  size_t queued() const;

 private:
  void run();

  const size_t threads_wanted_;
  mutable std::mutex mu_;
  std::condition_variable work_;
  std::condition_variable done_cv_;
  std::deque<Job> queue_;
  std::set<std::pair<std::string, int>> pending_;  // queued, running or done
  std::set<std::pair<std::string, int>> running_;
  std::vector<Done> done_;
  std::vector<std::thread> threads_;
  bool stop_ = false;
};

}  // namespace zk
