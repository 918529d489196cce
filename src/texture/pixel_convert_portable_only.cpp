// pixel_convert_portable_only.cpp: the vector paths behind pixel_convert.cpp for
// CPUs and compilers without the x86 ones: none, so the portable loops do it all.
#include "texture/pixel_paths.h"

namespace pixel_paths {

bool haveSsse3() { return false; }
bool haveAvx2() { return false; }
bool haveAvx512() { return false; }
size_t bgrToRgbSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrToRgbAvx2(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrToRgbAvx512(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrxToRgbSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t bgrxToRgbAvx2(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t paletteToRgbSsse3(const unsigned char*, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t palettePairsToRgbSsse3(const unsigned char*, const uint64_t*, unsigned char*, size_t) { return 0; }
size_t composeRunSsse3(const unsigned char*, const unsigned char*, unsigned char*, size_t) { return 0; }
size_t composeOpaqueRunSsse3(const unsigned char*, unsigned char*, size_t) { return 0; }
size_t addBytesAvx2(const unsigned char*, uint16_t*, size_t) { return 0; }
size_t addAheadAvx2(uint16_t*, size_t, size_t) { return 0; }

}  // namespace pixel_paths
