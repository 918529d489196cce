// texture_build.h: the squares' RGBA texture composed on the CPU from a colour BMP and
// an alpha BMP (opacity taken from its red channel), a strip of rows at a time while
// the pictures are read, so that the texture is never held whole beside the GL's copy.
// No GL here: composite_texture.h makes the texture from the strips.
#pragma once

#include <cstdint>
#include <memory>

#include "texture/texture_size.h"

// Rows [y, y + rows) of the texture: width pixels of 4 bytes R,G,B,A a row, tightly
// packed, bottom row first.
struct TextureStrip {
  int y = 0;
  int rows = 0;
  std::unique_ptr<unsigned char[]> rgba;
};

// What a build found of one picture, which the program tells on request.
struct PictureFacts {
  bool read = false;  // its headers were read: what follows is known
  int width = 0, height = 0;
  unsigned bitCount = 0;
  const char* coding = "";    // as PictureShape has it
  bool averagedDown = false;  // area-averaged down to the texture's size
  double readMs = 0;          // time spent reading it, the waits for the GL left out
};

struct BuildFacts {
  PictureFacts color, alpha;
  int textureWidth = 0, textureHeight = 0;  // 0 while there is no texture
};

// Which of the two pictures the user named: one of those that does not open is said in
// one line, "tumble: NAME: No such file or directory"; one looked for (the standard
// pair, the alpha picture beside a colour one) may well be absent, and is not.
struct NamedPictures {
  bool color = false, alpha = false;
};

// Builds the texture from colorFile and alphaFile a piece of a file at a time: at the
// colour picture's size, or area-averaged down to the largest the limits allow where
// the picture is larger. A is the alpha picture's red byte laid over the colour
// picture from the bottom-left, and 255 where it does not reach. The colour picture's
// rows drive, each strip handed on as soon as it is done; the alpha picture is read
// alongside only as far as that strip needs. No GL here.
class TextureBuild {
 public:
  struct Sink {
    virtual ~Sink() = default;
    // The texture's size, before any strip.
    virtual void size(int width, int height) = 0;
    // A strip of the texture, done; strips come in the colour picture's row order.
    virtual void strip(TextureStrip strip) = 0;
  };
  TextureBuild();
  ~TextureBuild();
  // Starts on the two files: the colour picture's headers are read, and the sink
  // told the texture's size. A colour file that does not open leaves no texture,
  // silently unless named; one that does not decode, after its one line.
  void start(const char* colorFile, const char* alphaFile, const TextureLimits& limits, Sink& sink,
             NamedPictures named = {});
  // Reads the next piece; false once the texture is built, or known not to be.
  bool step();
  // Once step() has said false: whether there is a texture (every strip given).
  bool built() const;
  // What was found of the pictures so far.
  const BuildFacts& facts() const;

 private:
  struct Parts;
  template <typename Work>
  void whileMemoryLasts(const char* fileName, Work work);
  std::unique_ptr<Parts> parts_;
};
