// color_profile.h: brings pixels stored in the colour space of a picture's
// embedded ICC profile to sRGB. color_profile_lcms.cpp does it with LittleCMS 2;
// color_profile_none.cpp, for builds without it, has no conversion to offer.
#pragma once

#include <cstddef>
#include <cstdint>

// The most heap a conversion may take, its profile's parsed copy included: it is
// taken whole when the conversion is opened, and the conversion's every allocation is
// made in it.
constexpr size_t kColorProfileHeapLimit = 2 * 1024 * 1024;

// The largest profile admitted: the rest of the heap above is room for the colour
// library's own blocks (about 150 KiB for a matrix-and-curves profile, a few hundred
// for one with tables), so that a large profile cannot leave it short of a block it
// does not check for. A larger profile is not used.
constexpr size_t kMaxProfileBytes = kColorProfileHeapLimit / 2;

// Whether this build applies profiles at all.
extern const bool kAppliesColorProfiles;

struct SrgbConversion;

// A conversion from the colour space the ICC profile (size bytes, at most
// kMaxProfileBytes) describes to sRGB, with the rendering intent a V5 header names
// (its LCS_GM_* value; anything else means perceptual). Null if the profile is not a
// usable RGB profile or the build has no colour management; then *why is null, or
// kOutOfMemory where the heap above could not be had, or kProfileTooLarge where the
// profile needed more of it than there is. Prints nothing.
SrgbConversion* openSrgbConversion(const unsigned char* profile, size_t size, uint32_t intent,
                                   const char** why);

// Why a profile is not used although the picture is: it is over kMaxProfileBytes, or
// needs more than kColorProfileHeapLimit. One object in the whole program, so that it
// is told by its address.
inline constexpr char kProfileTooLarge[] = "colour profile too large, colours shown as stored";

// Converts count pixels of R,G,B in place.
void convertToSrgb(SrgbConversion* conversion, unsigned char* rgb, size_t count);

// Frees the conversion. Accepts null.
void closeSrgbConversion(SrgbConversion* conversion);
