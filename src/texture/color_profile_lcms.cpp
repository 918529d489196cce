// color_profile_lcms.cpp: embedded ICC profiles applied with LittleCMS 2, each
// conversion in a context of its own whose allocations are held to
// kColorProfileHeapLimit, so no profile can make a small file take much memory.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "texture/color_profile.h"

namespace {

// Bytes the context's blocks hold between them.
struct HeapBudget {
  size_t used = 0;
};

// Every block carries its size and the budget it was counted against, and is
// freed against that same budget. The context's own record is allocated before
// its user data (the budget) can be looked up, so that one block carries none
// and is counted against nothing.
struct alignas(std::max_align_t) BlockHeader {
  HeapBudget* budget;
  size_t size;
};

void* budgetMalloc(cmsContext context, cmsUInt32Number size) {
  HeapBudget* budget = static_cast<HeapBudget*>(cmsGetContextUserData(context));
  if (budget && size > kColorProfileHeapLimit - budget->used) return nullptr;
  BlockHeader* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->budget = budget;
  header->size = size;
  if (budget) budget->used += size;
  return header + 1;
}

void budgetFree(cmsContext, void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->budget) header->budget->used -= header->size;
  std::free(header);
}

void* budgetRealloc(cmsContext context, void* block, cmsUInt32Number size) {
  if (!block) return budgetMalloc(context, size);
  BlockHeader* old = static_cast<BlockHeader*>(block) - 1;
  void* moved = budgetMalloc(context, size);
  if (!moved) return nullptr;
  std::memcpy(moved, block, old->size < size ? old->size : size);
  budgetFree(context, block);
  return moved;
}

cmsPluginMemHandler budgetPlugin = {
    {cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
    budgetMalloc,
    budgetFree,
    budgetRealloc,
    nullptr,
    nullptr,
    nullptr,
};

void ignoreError(cmsContext, cmsUInt32Number, const char*) {}

// The V5 header's intents (LCS_GM_*), each with the ICC intent it stands for.
cmsUInt32Number iccIntent(uint32_t intent) {
  switch (intent) {
    case 1:  // LCS_GM_BUSINESS
      return INTENT_SATURATION;
    case 2:  // LCS_GM_GRAPHICS
      return INTENT_RELATIVE_COLORIMETRIC;
    case 8:  // LCS_GM_ABS_COLORIMETRIC
      return INTENT_ABSOLUTE_COLORIMETRIC;
    default:  // LCS_GM_IMAGES, or a value the header should not hold
      return INTENT_PERCEPTUAL;
  }
}

}  // namespace

// The context, its budget and the transform, kept for as long as rows come.
struct SrgbConversion {
  HeapBudget budget;
  cmsContext context;
  cmsHTRANSFORM transform;
};

const bool kAppliesColorProfiles = true;

SrgbConversion* openSrgbConversion(const unsigned char* profile, size_t size, uint32_t intent) {
  if (size > kColorProfileHeapLimit) return nullptr;
  SrgbConversion* conversion = new (std::nothrow) SrgbConversion();
  if (!conversion) return nullptr;
  cmsContext context = cmsCreateContext(&budgetPlugin, &conversion->budget);
  if (!context) {
    delete conversion;
    return nullptr;
  }
  // A broken profile is an ordinary outcome here, not a message for the user.
  cmsSetLogErrorHandlerTHR(context, ignoreError);
  cmsHPROFILE stored = cmsOpenProfileFromMemTHR(context, profile, static_cast<cmsUInt32Number>(size));
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
  cmsHTRANSFORM transform = nullptr;
  if (stored && srgb && cmsGetColorSpace(stored) == cmsSigRgbData) {
    transform = cmsCreateTransformTHR(context, stored, TYPE_RGB_8, srgb, TYPE_RGB_8, iccIntent(intent), 0);
  }
  // The transform keeps what it needs of both profiles.
  if (srgb) cmsCloseProfile(srgb);
  if (stored) cmsCloseProfile(stored);
  if (!transform) {
    cmsDeleteContext(context);
    delete conversion;
    return nullptr;
  }
  conversion->context = context;
  conversion->transform = transform;
  return conversion;
}

void convertToSrgb(SrgbConversion* conversion, unsigned char* rgb, size_t count) {
  // The count LittleCMS takes is 32 bits.
  constexpr size_t kStep = 1 << 20;
  for (size_t done = 0; done < count; done += kStep) {
    size_t n = count - done < kStep ? count - done : kStep;
    cmsDoTransform(conversion->transform, rgb + done * 3, rgb + done * 3, static_cast<cmsUInt32Number>(n));
  }
}

void closeSrgbConversion(SrgbConversion* conversion) {
  if (!conversion) return;
  cmsDeleteTransform(conversion->transform);
  cmsDeleteContext(conversion->context);
  delete conversion;
}
