// composite_texture.cpp: the squares' texture made in the GL strip by strip, and what
// the GL takes.
#include "texture/composite_texture.h"

#include "texture/read_failure.h"
#include "texture/texture_limits.h"

TextureUpload::~TextureUpload() {
  if (name_ != 0) glDeleteTextures(1, &name_);
}

namespace {

// The GL keeps at most one flag for each kind of error it has.
constexpr int kGlErrorKinds = 8;

}  // namespace

bool TextureUpload::begin(int width, int height, const char* fileName) {
  if (name_ != 0) glDeleteTextures(1, &name_);
  width_ = width;
  // What the GL says after the storage is asked for is then the storage's answer.
  for (int i = 0; i < kGlErrorKinds && glGetError() != GL_NO_ERROR; i++) {
  }
  glGenTextures(1, &name_);
  glBindTexture(GL_TEXTURE_2D, name_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, kRgbaInternalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  if (glGetError() != GL_OUT_OF_MEMORY) return true;
  // Refused as memory is anywhere on the reading path: one line, and the squares stay white.
  glDeleteTextures(1, &name_);
  name_ = 0;
  printReadFailure(fileName, "the GL has no memory for its texture");
  return false;
}

void TextureUpload::bind() {
  if (name_ != 0) glBindTexture(GL_TEXTURE_2D, name_);
}

void TextureUpload::strip(const TextureStrip& strip) {
  if (name_ == 0) return;
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, strip.y, width_, strip.rows, GL_RGBA, GL_UNSIGNED_BYTE, strip.rgba.get());
}

GLuint TextureUpload::finish(bool built) {
  GLuint name = name_;
  name_ = 0;
  if (name != 0 && !built) {
    glDeleteTextures(1, &name);
    name = 0;
  }
  if (name != 0) glBindTexture(GL_TEXTURE_2D, name);
  return name;
}

TextureLimits sceneTextureLimits(int screenSide) {
  TextureLimits limits = limitToScreen(currentTextureLimits(), screenSide);
  // GL_MAX_TEXTURE_SIZE is only a bound: the proxy says whether a square this large
  // is taken, and then so is any texture within it.
  limits.maxSize = chooseTextureSize(limits.maxSize, limits.maxSize, limits, glTakesRgbaTexture).width;
  return limits;
}

TextureLimits screenOnlyTextureLimits(int screenSide) {
  return TextureLimits{screenTextureSide(screenSide), false};
}
