// composite_texture.h: the squares' texture in the GL, made strip by strip as
// TextureBuild (texture_build.h) composes it, and the limits it is built within.
#pragma once

#include "texture/opengl.h"

#include "texture/texture_build.h"
#include "texture/texture_size.h"

// The texture made in the GL as its strips come; needs the GL context current. It is
// bound where it is uploaded, and whoever draws binds the texture drawn.
class TextureUpload {
 public:
  ~TextureUpload();
  // Makes the texture's storage, and binds it. Where the GL has no memory for it: false,
  // nothing made, and the one line of a picture that fails, naming fileName.
  bool begin(int width, int height, const char* fileName);
  // Binds the texture again, for strips after something else was bound.
  void bind();
  // Fills rows of the texture, which must be bound (begin, or bind since).
  void strip(const TextureStrip& strip);
  // The texture's name, now bound, or 0 (nothing made, nothing bound anew) if
  // nothing was begun or built is false, which deletes what was made.
  GLuint finish(bool built);
  // The texture being made, 0 before begin and after finish.
  GLuint name() const { return name_; }

 private:
  GLuint name_ = 0;
  int width_ = 0;
};

// What the GL takes, asked of it and of its proxy texture, for a texture no larger
// than a screen whose shorter side is screenSide pixels can show (texture_size.h; 0
// if not known). Needs a current GL context.
TextureLimits sceneTextureLimits(int screenSide);

// The limits sceneTextureLimits gives where the GL takes every texture the screen can
// show: what the pictures are read for before there is a GL to ask, to be checked
// against it once there is.
TextureLimits screenOnlyTextureLimits(int screenSide);
