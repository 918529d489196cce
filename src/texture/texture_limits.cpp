// texture_limits.cpp: the GL queries behind texture_limits.h.
#include "texture/texture_limits.h"

const GLint kRgbaInternalFormat = 4;
const bool kMissingTextureIsBlack = false;

TextureLimits currentTextureLimits() {
  // Stays 0 if the query writes nothing; fitTextureSize then works with a longest side of 1.
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  return textureLimitsFrom(maxSize, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                           reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
}

bool glTakesRgbaTexture(int width, int height) {
  // A proxy target stores no pixels and leaves the bound texture alone; a size the GL refuses
  // reads back with width 0.
  glTexImage2D(GL_PROXY_TEXTURE_2D, 0, kRgbaInternalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  GLint takenWidth = 0;
  glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &takenWidth);
  return takenWidth != 0;
}
