// texture_limits_web.cpp: texture_limits.h on WebGL 1, as the toolchain's GL emulation
// offers it: no proxy textures, and whole texturing only for powers of two.
#include "texture/texture_limits.h"

const GLint kRgbaInternalFormat = GL_RGBA;
const bool kMissingTextureIsBlack = true;

// WebGL 1 leaves a texture of other sides incomplete, drawn black, under the repeat
// wrapping the squares keep; its version string is no desktop GL's to read.
TextureLimits currentTextureLimits() {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  return {maxSize, true};
}

// Nothing to ask in advance: what fits the largest size is taken, or refused at upload.
bool glTakesRgbaTexture(int, int) { return true; }
