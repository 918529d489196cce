// texture_loader_slices.cpp: the texture built where there are no threads (the web
// build): a few pieces of the files each frame, so that the page keeps turning while a
// large picture is read, each strip handed to the GL as soon as it is done.
#include <chrono>

#include "texture/texture_loader.h"

namespace {

// Pieces read in one frame: about 2 MiB of a file, a few milliseconds of work.
constexpr int kPiecesPerFrame = 8;

}  // namespace

struct TextureLoader::Job : TextureBuild::Sink {
  Job(TextureUpload& upload, const char* colorFile) : upload(upload), colorFile(colorFile) {}
  // Refused by the GL, the reading has nothing left to read for.
  void size(int width, int height) override { refused = !upload.begin(width, height, colorFile); }
  void strip(TextureStrip strip) override { upload.strip(strip); }
  TextureUpload& upload;
  const char* colorFile;
  bool refused = false;
  TextureBuild build;
};

TextureLoader::TextureLoader() = default;
TextureLoader::~TextureLoader() = default;

void TextureLoader::start(const char* colorFile, const char* alphaFile, const TextureLimits& limits,
                          NamedPictures named) {
  job_.reset();
  refused_ = false;
  upload_.emplace();
  if (ranOutOfMemory([&] { job_ = std::make_shared<Job>(*upload_, colorFile); }))
    return refuseStart(colorFile);
  job_->build.start(colorFile, alphaFile, limits, *job_, named);
}

bool TextureLoader::poll(GLuint& texture, int waitMs) {
  if (!job_) return handOverRefusal(texture);
  // With nothing else to do before the first frame, reading is the waiting.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  bool more = true;
  upload_->bind();
  for (int i = 0; more && (i < kPiecesPerFrame || std::chrono::steady_clock::now() < until); i++)
    more = job_->build.step() && !job_->refused;
  if (more) return false;
  texture = upload_->finish(job_->build.built());
  facts_ = job_->build.facts();
  if (texture == 0) facts_.textureWidth = facts_.textureHeight = 0;
  job_.reset();
  upload_.reset();
  return true;
}
