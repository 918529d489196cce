// color_profile_none.cpp: the build without colour management: pictures
// with an embedded profile show their pixels as stored.
#include "texture/color_profile.h"

bool convertToSrgb(const unsigned char*, size_t, uint32_t, unsigned char*, size_t) { return false; }
