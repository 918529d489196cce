// texture_loader.h: builds the squares' texture away from the frame loop, so that the
// window answers whatever is being read: on a thread of its own where there are
// threads (texture_loader_thread.cpp), else a few pieces of the files each frame
// (texture_loader_slices.cpp). The GL work is done in poll, on the caller's thread.
#pragma once

#include <memory>
#include <optional>

#include "texture/composite_texture.h"
#include "texture/read_failure.h"
#include "texture/texture_build.h"

class TextureLoader {
 public:
  TextureLoader();
  ~TextureLoader();
  TextureLoader(const TextureLoader&) = delete;
  TextureLoader& operator=(const TextureLoader&) = delete;
  // Starts building from the two files (names that outlive the build) within limits;
  // a build still under way is given up.
  void start(const char* colorFile, const char* alphaFile, const TextureLimits& limits,
             NamedPictures named = {});
  // Hands the GL what has been built since, waiting up to waitMs for the rest. Once
  // the build has ended: true, once, with the new texture's name in texture, bound (0
  // if the colour picture did not load or the GL had no room for it: nothing bound
  // anew, and facts() tell no texture). Until then false, with the texture being
  // built perhaps bound. Needs the GL context current.
  bool poll(GLuint& texture, int waitMs);
  // What the last build that ended found of its pictures.
  const BuildFacts& facts() const { return facts_; }
  // The texture being built, its strips perhaps not all in yet; 0 until its size is
  // known, and once poll has handed it over.
  GLuint textureBeingBuilt() const { return upload_ ? upload_->name() : 0; }

 private:
  struct Job;
  // A start with no memory for its job: the build ends there, with the line a build
  // gives for it, and the next poll hands over no texture.
  void refuseStart(const char* colorFile) {
    if (colorFile) printReadFailure(colorFile, kOutOfMemory);
    upload_.reset();
    facts_ = BuildFacts();
    refused_ = true;
  }
  bool handOverRefusal(GLuint& texture) {
    if (!refused_) return false;
    refused_ = false;
    texture = 0;
    return true;
  }

  std::shared_ptr<Job> job_;
  std::optional<TextureUpload> upload_;  // no allocation of its own to fail
  BuildFacts facts_;
  bool refused_ = false;
};

// A TextureLoader run to its end: the texture the program shows for the two files on a
// screen whose shorter side is screenSide pixels, or 0. Needs a current GL context.
inline GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide) {
  TextureLoader loader;
  loader.start(colorFile, alphaFile, sceneTextureLimits(screenSide));
  GLuint texture = 0;
  while (!loader.poll(texture, 10)) {
  }
  return texture;
}
