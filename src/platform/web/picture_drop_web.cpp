// Pictures dropped on the page: the page has written them over the program's own files,
// and the texture is built again from them, as at start.
#include "app/demo_app.h"

#include <emscripten.h>

// The squares draw with whatever texture is bound, so the new one takes the old one's
// place. A colour picture that does not decode leaves no texture, which desktop GL draws
// as untextured white; WebGL would sample it as black, so texturing is off until the
// next picture that decodes.
extern "C" EMSCRIPTEN_KEEPALIVE void picturesDropped() {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  GLuint texture = makeSceneTexture();
  GLuint old = static_cast<GLuint>(previous);
  if (old != 0 && old != texture) glDeleteTextures(1, &old);
  if (texture != 0) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}
