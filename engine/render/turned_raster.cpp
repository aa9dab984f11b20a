/*
 * Makes turned or mirrored rasters, cuts the turned ones to their visible pixels, and runs such
 * work on background threads. A job moves from queue_ through running_ to done_, while its path
 * and key stay in pending_ until the result is collected or the job leaves the queue unstarted.
 * One mutex guards these, and workers let go of it while they parse and draw. work_ wakes workers
 * for a new job or the stop; done_cv_ wakes callers waiting for jobs to end.
 */
#include "engine/render/turned_raster.h"

#include <malloc.h>

#include <algorithm>

namespace zk {

TurnedImage rasterise_turned_cut(const SvgDocument& doc, double scale, double angle, bool mirror,
                                 bool straight_alpha) {
  TurnedImage out;
  out.image = doc.rasterise_turned(scale, mirror ? -angle : angle, straight_alpha, out.origin_x,
                                   out.origin_y);
  if (mirror) {
    // Mirroring about x = 0 swaps and negates the two edges: origin -3 with width 10 covers -3 to
    // 7, which becomes -7 to 3, so the new origin is -7. This must come before the crop, which
    // moves the origin again.
    out.origin_x = -(out.origin_x + out.image.width);
    // Mirrored here once: the software renderer flips a texture by turning a copy each time.
    mirror_pixels(out.image.pixels, out.image.width, out.image.height, 1);
  }
  crop_transparent(out.image, out.origin_x, out.origin_y);
  return out;
}

void crop_transparent(SvgDocument::Image& img, int& origin_x, int& origin_y) {
  int w = img.width, h = img.height;
  if (w <= 0 || h <= 0 || img.pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = img.pixels.data() + static_cast<size_t>(y) * w;
    int first = 0;
    while (first < w && (row[first] >> 24) == 0) ++first;
    if (first == w) continue;
    // The scan from the right needs no bound: the pixel found at first has alpha and stops it.
    int last = w - 1;
    while ((row[last] >> 24) == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) {  // nothing shows: one clear pixel stands for it
    img.width = img.height = 1;
    img.pixels.assign(1, 0);
    return;
  }
  if (x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1) return;
  int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
  std::vector<uint32_t> out(static_cast<size_t>(cw) * static_cast<size_t>(ch));
  for (int y = 0; y < ch; ++y)
    std::copy_n(img.pixels.data() + static_cast<size_t>(y0 + y) * w + x0, cw, out.data() + static_cast<size_t>(y) * cw);
  img.pixels = std::move(out);
  img.width = cw;
  img.height = ch;
  origin_x += x0;
  origin_y += y0;
}

void mirror_pixels(std::vector<uint32_t>& px, int w, int h, int mirror) {
  if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
  if (mirror & 1)
    for (int y = 0; y < h; ++y)
      std::reverse(px.begin() + static_cast<long>(y) * w, px.begin() + static_cast<long>(y + 1) * w);
  // Rows are swapped in pairs up to half the height; with an odd height the middle row stays put.
  if (mirror & 2)
    for (int y = 0; y < h / 2; ++y)
      std::swap_ranges(px.begin() + static_cast<long>(y) * w, px.begin() + static_cast<long>(y + 1) * w,
                       px.begin() + static_cast<long>(h - 1 - y) * w);
}


// --- Workers -------------------------------------------------------------------------------

TurnedRasterWorkers::~TurnedRasterWorkers() {
  {
    // The flag is set under the lock so that a worker between its check and its wait cannot miss
    // it. Queued jobs are dropped, but one being drawn is finished before its thread joins.
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool TurnedRasterWorkers::available() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return true;
#endif
}

void TurnedRasterWorkers::add(Job job) {
  if (!available()) return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A second request for the same raster is ignored until the first is taken through finished()
    // or leaves the queue.
    if (!pending_.emplace(job.path, job.key).second) return;
    queue_.push_back(std::move(job));
    if (threads_.empty())
      for (size_t i = 0; i < std::max<size_t>(threads_wanted_, 1); ++i) threads_.emplace_back([this] { run(); });
  }
  work_.notify_one();
}

bool TurnedRasterWorkers::pending(const std::string& path, int key) const {
  std::lock_guard<std::mutex> lock(mu_);
  return pending_.count({path, key}) > 0;
}

bool TurnedRasterWorkers::take_or_wait(const std::string& path, int key) {
  std::unique_lock<std::mutex> lock(mu_);
  const std::pair<std::string, int> id{path, key};
  if (!pending_.count(id)) return false;
  auto queued = std::find_if(queue_.begin(), queue_.end(),
                             [&](const Job& j) { return j.key == key && j.path == path; });
  if (queued != queue_.end()) {
    queue_.erase(queued);
    pending_.erase(id);
    return true;
  }
  // run() moves the job from running_ to done_ under one hold of the lock, so the result is stored
  // by the time this wakes. A job that had already finished passes straight through.
  done_cv_.wait(lock, [&] { return !running_.count(id); });
  return false;
}

std::vector<TurnedRasterWorkers::Done> TurnedRasterWorkers::finished(size_t most, const std::string* path,
                                                                      int key) {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Done> out;
  for (auto it = done_.begin(); it != done_.end() && out.size() < most;) {
    if (path && (it->job.key != key || it->job.path != *path)) {
      ++it;
      continue;
    }
    // From here on add() accepts this raster again.
    pending_.erase({it->job.path, it->job.key});
    out.push_back(std::move(*it));
    it = done_.erase(it);
  }
  return out;
}

void TurnedRasterWorkers::wait_idle() {
  std::unique_lock<std::mutex> lock(mu_);
  done_cv_.wait(lock, [this] { return queue_.empty() && running_.empty(); });
}

void TurnedRasterWorkers::drop_queued() {
  std::lock_guard<std::mutex> lock(mu_);
  for (const Job& j : queue_) pending_.erase({j.path, j.key});
  queue_.clear();
}

size_t TurnedRasterWorkers::queued() const {
  std::lock_guard<std::mutex> lock(mu_);
  return queue_.size();
}

void TurnedRasterWorkers::run() {
  // Each worker parses what it rasterises itself: a document is not safe on two threads.
  std::string open_path;
  std::unique_ptr<SvgDocument> doc;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    // The next job of the picture this worker has open, if there is one.
    auto next = std::find_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.file == open_path; });
    if (next == queue_.end()) next = queue_.begin();
    Job job = std::move(*next);
    queue_.erase(next);
    const std::pair<std::string, int> id{job.path, job.key};
    // The job leaves queue_ and enters running_ under the same lock, so wait_idle() cannot find it
    // in neither place.
    running_.insert(id);
    lock.unlock();
    if (job.file != open_path || !doc) {
      doc = SvgDocument::open(job.file);
      open_path = job.file;
    }
    // A file that would not open still gives a result, with an empty image and zero size, so its
    // id can leave pending_.
    Done d{job, {}, 0.0, 0.0};
    if (doc) {
      d.width = doc->width();
      d.height = doc->height();
      if (job.turned) {
        d.out = rasterise_turned_cut(*doc, job.scale, job.angle, job.mirror, job.straight_alpha);
      } else {
        d.out.image = doc->rasterise(job.scale, job.straight_alpha);
        mirror_pixels(d.out.image.pixels, d.out.image.width, d.out.image.height, job.mirror_bits);
      }
    }
    lock.lock();
    running_.erase(id);
    done_.push_back(std::move(d));
    done_cv_.notify_all();
    if (queue_.empty()) {
      // Idle: the parsed document and the scratch memory go back.
      lock.unlock();
      doc.reset();
      open_path.clear();
#ifndef __EMSCRIPTEN__
      malloc_trim(0);
#endif
      // The wait at the top needs the lock held; it also checks the queue first, so jobs added
      // during the cleanup are found.
      lock.lock();
    }
  }
}

}  // namespace zk
