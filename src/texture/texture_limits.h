// texture_limits.h: what the current GL context takes as an RGBA texture, asked of
// the GL itself; the decisions made from the answers live in texture_size.h.
#pragma once

#include "texture/opengl.h"
#include "texture/texture_size.h"

// The internal format of the squares' texture: 4, the classic component count, which
// GL reads as RGBA; GL_RGBA itself on WebGL, which takes no count.
extern const GLint kRgbaInternalFormat;

// Whether a texture unit without a complete texture samples black (WebGL) rather than
// leaving fragments untextured (desktop GL).
extern const bool kMissingTextureIsBlack;

// GL_MAX_TEXTURE_SIZE and whether sides must be powers of two. Needs a current context.
TextureLimits currentTextureLimits();

// Whether the GL's proxy texture takes a width x height RGBA level 0.
bool glTakesRgbaTexture(int width, int height);
