// composite_texture.h: builds the squares' RGBA texture from a colour BMP and
// an alpha BMP (opacity taken from its red channel).
#pragma once

#include "texture/opengl.h"

#include "texture/rgb_image.h"

// Guarded load: null fileName, or a file fopen cannot open, gives null with
// no message of any kind; otherwise returns readBmpFile(fileName), which
// prints one line to stderr if the file does not decode.
RgbImage* loadBitmapFile(const char* fileName);

// Fills rgba with color.width * color.height pixels of 4 bytes R,G,B,A, rows
// tightly packed, bottom row first (the same row order as RgbImage); the
// caller owns rgba. R,G,B come from color. A is the red byte of the alpha
// pixel at the same (x, y) counted from the bottom-left. Where alpha is null,
// or smaller than color so that it has no pixel at (x, y), A is 255.
void composeRgba(const RgbImage& color, const RgbImage* alpha, unsigned char* rgba);

// composeRgba's picture area-averaged down to width x height (each at most the
// colour picture's, at least 1) into rgba, which holds width * height pixels;
// the full-size composition is never held. False, rgba untouched, if the few
// rows of scratch cannot be allocated.
bool composeScaledRgba(const RgbImage& color, const RgbImage* alpha, int width, int height,
                       unsigned char* rgba);

// Loads colorFile then alphaFile and, if the colour picture loaded, makes a
// linear-filtered GL_TEXTURE_2D from them, left bound: at the colour picture's
// size, or area-averaged down to the largest the GL takes and the screen can
// show (texture_size.h; screenSide is the screen's longer side in pixels, 0 if
// not known) where the picture is larger. Returns the texture name, or 0 (nothing made,
// default texture bound) if the colour picture is missing or memory runs out.
// Both pictures are freed. Needs a current GL context.
GLuint makeCompositeTexture(const char* colorFile, const char* alphaFile, int screenSide);
