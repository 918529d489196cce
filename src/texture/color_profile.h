// color_profile.h: brings pixels stored in the colour space of a picture's
// embedded ICC profile to sRGB. color_profile_lcms.cpp does it with LittleCMS 2;
// color_profile_none.cpp, for builds without it, has no conversion to offer.
#pragma once

#include <cstddef>
#include <cstdint>

// The most heap a conversion may take, its profile's parsed copy included; a
// profile that would need more is not used.
constexpr size_t kColorProfileHeapLimit = 2 * 1024 * 1024;

// Whether this build applies profiles at all.
extern const bool kAppliesColorProfiles;

struct SrgbConversion;

// A conversion from the colour space the ICC profile (size bytes) describes to
// sRGB, with the rendering intent a V5 header names (its LCS_GM_* value;
// anything else means perceptual). Null if the profile is not a usable RGB
// profile or the build has no colour management. Prints nothing.
SrgbConversion* openSrgbConversion(const unsigned char* profile, size_t size, uint32_t intent);

// Converts count pixels of R,G,B in place.
void convertToSrgb(SrgbConversion* conversion, unsigned char* rgb, size_t count);

// Frees the conversion. Accepts null.
void closeSrgbConversion(SrgbConversion* conversion);
