// texture_loader_thread.cpp: the texture built on a worker thread. The thread is
// detached and owns its job with the caller: the program may end at any moment, a read
// under way or not, and nothing waits for it. A build given up stops at its next piece.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "texture/texture_loader.h"

struct TextureLoader::Job {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  TextureImage image;
};

TextureLoader::TextureLoader() = default;

TextureLoader::~TextureLoader() {
  if (job_) job_->cancelled = true;
}

void TextureLoader::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits) {
  if (job_) job_->cancelled = true;
  std::shared_ptr<Job> job = std::make_shared<Job>();
  job_ = job;
  std::thread([job, colorFile, alphaFile, limits] {
    TextureBuild build;
    build.start(colorFile, alphaFile, limits);
    while (!job->cancelled && build.step()) {
    }
    TextureImage image = build.take();
    std::lock_guard<std::mutex> lock(job->mutex);
    job->image = std::move(image);
    job->done = true;
    job->ended.notify_all();
  }).detach();
}

bool TextureLoader::poll(TextureImage& image, int waitMs) {
  if (!job_) return false;
  std::unique_lock<std::mutex> lock(job_->mutex);
  if (!job_->ended.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return job_->done; })) return false;
  image = std::move(job_->image);
  lock.unlock();
  job_.reset();
  return true;
}
