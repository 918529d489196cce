// texture_loader_slices.cpp: the texture built where there are no threads (the web
// build): a few pieces of the files each frame, so the page keeps turning while a large
// picture is read.
#include <chrono>

#include "texture/texture_loader.h"

namespace {

// Pieces read in one frame: 2 MiB of a file, a few milliseconds of work.
constexpr int kPiecesPerFrame = 8;

}  // namespace

struct TextureLoader::Job {
  TextureBuild build;
};

TextureLoader::TextureLoader() = default;
TextureLoader::~TextureLoader() = default;

void TextureLoader::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits) {
  job_ = std::make_shared<Job>();
  job_->build.start(colorFile, alphaFile, limits);
}

bool TextureLoader::poll(TextureImage& image, int waitMs) {
  if (!job_) return false;
  // With nothing else to do before the first frame, reading is the waiting.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool more = true;
  for (int i = 0; more && (i < kPiecesPerFrame || std::chrono::steady_clock::now() < until); i++)
    more = job_->build.step();
  if (more) return false;
  image = job_->build.take();
  job_.reset();
  return true;
}
