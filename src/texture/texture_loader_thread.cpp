// texture_loader_thread.cpp: the texture built on a worker thread. The thread is
// detached and shares its job with the loader: the program may end at any moment, a
// read under way or not, and nothing waits for it. A build given up stops at its next
// piece. Strips wait in a short queue for the GL's thread, which takes them each frame.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "texture/file_reader.h"
#include "texture/texture_loader.h"

namespace {

// The most the strips waiting for the GL may hold: the worker waits beyond it.
constexpr size_t kQueueBytes = 1024 * 1024;
// The same until the GL's thread first takes strips: reading begins before the window
// and its GL exist, which take some 50 ms to come, and meanwhile the whole texture for
// a screen up to 2048 pixels on its shorter side may wait, so that the reading does
// not stop for them.
constexpr size_t kQueueBytesBeforeTheGL = 16 * 1024 * 1024;

}  // namespace

struct TextureLoader::Job : TextureBuild::Sink {
  explicit Job(const char* colorFile) : colorFile(colorFile) {}
  void size(int width, int height) override {
    std::lock_guard<std::mutex> lock(mutex);
    this->width = width, this->height = height;
    changed.notify_all();
  }
  void strip(TextureStrip strip) override {
    std::unique_lock<std::mutex> lock(mutex);
    room.wait(lock, [this] { return queuedBytes < mostQueued() || cancelled; });
    strips.push_back(std::move(strip));
    queuedBytes += static_cast<size_t>(strips.back().rows) * static_cast<size_t>(width) * 4;
    changed.notify_all();
  }
  // The build is given up: the worker, even one waiting for room, stops at its next piece.
  void cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    cancelled = true;
    room.notify_all();
  }
  // The build has ended, the texture whole or not, with what was found on the way.
  void end(bool whole, const BuildFacts& found) {
    std::lock_guard<std::mutex> lock(mutex);
    built = whole && !cancelled;
    facts = found;
    done = true;
    changed.notify_all();
  }

  const char* colorFile;  // named in the line of a texture the GL refuses
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable changed, room;
  int width = 0, height = 0;  // 0 until the colour picture's header is read
  std::deque<TextureStrip> strips;
  std::deque<TextureStrip> taken;  // the GL's thread's, swapped with strips: polls allocate nothing
  size_t queuedBytes = 0;
  bool glTakes = false;  // the GL's thread has begun taking strips
  size_t mostQueued() const { return glTakes ? kQueueBytes : kQueueBytesBeforeTheGL; }
  bool done = false, built = false;
  BuildFacts facts;  // once done
};

TextureLoader::TextureLoader() = default;

TextureLoader::~TextureLoader() {
  if (job_) job_->cancel();
}

void TextureLoader::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits,
                          NamedPictures named) {
  if (job_) job_->cancel();
  job_.reset();
  upload_.reset();
  refused_ = false;
  std::shared_ptr<Job> job;
  if (ranOutOfMemory([&] { job = std::make_shared<Job>(colorFile); })) return refuseStart(colorFile);
  job_ = job;
  // TextureBuild answers every failure of its own (one line, no texture); nothing
  // it does throws past it.
  auto work = [job, colorFile, alphaFile, limits, named] {
    TextureBuild build;
    build.start(colorFile, alphaFile, limits, *job, named);
    while (!job->cancelled && build.step()) {
    }
    job->end(build.built(), build.facts());
  };
  try {
    std::thread(work).detach();
  } catch (const std::exception&) {
    // No thread to be had (std::system_error), or no memory for its start
    // (std::bad_alloc): the squares stay white, and a colour picture that was there
    // to be read says why.
    if (colorFile && fileOpensForReading(colorFile))
      std::fprintf(stderr, "tumble: %s: %s\n", colorFile, "cannot start a thread to read it");
    job->end(false, BuildFacts());
  }
}

bool TextureLoader::poll(GLuint& texture, int waitMs) {
  if (!job_) return handOverRefusal(texture);
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  std::deque<TextureStrip>& ready = job_->taken;
  for (;;) {
    int width, height;
    bool done, built;
    {
      std::unique_lock<std::mutex> lock(job_->mutex);
      job_->changed.wait_until(lock, until, [this] {
        return job_->done || !job_->strips.empty() || (job_->width != 0 && !upload_);
      });
      ready.swap(job_->strips);
      job_->queuedBytes = 0;
      job_->glTakes = true;
      job_->room.notify_all();
      width = job_->width, height = job_->height, done = job_->done, built = job_->built;
      if (done) facts_ = job_->facts;
    }
    if (width != 0 && !upload_) {
      upload_.emplace();
      // Refused by the GL, the reading has nothing left to read for.
      if (!upload_->begin(width, height, job_->colorFile)) job_->cancel();
    } else if (!ready.empty()) {
      upload_->bind();
    }
    // Each strip let go once the GL has it: the first poll may find a whole texture.
    for (; !ready.empty(); ready.pop_front()) upload_->strip(ready.front());
    if (done) {
      texture = upload_ ? upload_->finish(built) : 0;
      if (texture == 0) facts_.textureWidth = facts_.textureHeight = 0;
      upload_.reset();
      job_.reset();
      return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
  }
}
