// color_profile_none.cpp: the build without colour management: pictures
// with an embedded profile show their pixels as stored.
#include "texture/color_profile.h"

const bool kAppliesColorProfiles = false;

SrgbConversion* openSrgbConversion(const unsigned char*, size_t, uint32_t, const char** why) {
  *why = nullptr;
  return nullptr;
}
void convertToSrgb(SrgbConversion*, unsigned char*, size_t) {}
void closeSrgbConversion(SrgbConversion*) {}
