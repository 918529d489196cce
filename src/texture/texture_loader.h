// texture_loader.h: builds the squares' texture away from the frame loop, so that the
// window answers whatever is being read: on a thread of its own where there are
// threads (texture_loader_thread.cpp), else a slice of the files each frame
// (texture_loader_slices.cpp). The GL work stays with the caller.
#pragma once

#include <memory>

#include "texture/composite_texture.h"

class TextureLoader {
 public:
  TextureLoader();
  ~TextureLoader();
  // Starts building from the two files (names that outlive the load) within limits; a
  // build still under way is given up.
  void start(const char* colorFile, const char* alphaFile, const TextureLimits& limits);
  // Once the build has ended, true and its texture (empty if the colour picture did not
  // load) into image, once; until then false, after waiting up to waitMs for it.
  bool poll(TextureImage& image, int waitMs);

 private:
  struct Job;
  std::shared_ptr<Job> job_;
};
