// color_profile_lcms.cpp: embedded ICC profiles applied with LittleCMS 2, each
// conversion in a context of its own whose allocations are held to
// kColorProfileHeapLimit, so no profile can make a small file take much memory.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "texture/color_profile.h"

namespace {

// Bytes the context's blocks hold between them.
struct HeapBudget {
  size_t used = 0;
};

// Every block carries its size and the budget it was counted against. The
// context's own record is allocated and freed before the budget can be
// looked up from it, so that one block is counted against nothing.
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

bool convertToSrgb(const unsigned char* profile, size_t size, uint32_t intent, unsigned char* rgb,
                   size_t count) {
  if (size > kColorProfileHeapLimit) return false;
  HeapBudget budget;
  cmsContext context = cmsCreateContext(&budgetPlugin, &budget);
  if (!context) return false;
  cmsHPROFILE stored = cmsOpenProfileFromMemTHR(context, profile, static_cast<cmsUInt32Number>(size));
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
  cmsHTRANSFORM transform = nullptr;
  if (stored && srgb && cmsGetColorSpace(stored) == cmsSigRgbData) {
    transform = cmsCreateTransformTHR(context, stored, TYPE_RGB_8, srgb, TYPE_RGB_8, iccIntent(intent), 0);
  }
  if (transform) {
    // The pixels are converted where they lie, a bounded number at a time
    // (the count LittleCMS takes is 32 bits).
    constexpr size_t kStep = 1 << 20;
    for (size_t done = 0; done < count; done += kStep) {
      size_t n = count - done < kStep ? count - done : kStep;
      cmsDoTransform(transform, rgb + done * 3, rgb + done * 3, static_cast<cmsUInt32Number>(n));
    }
    cmsDeleteTransform(transform);
  }
  if (srgb) cmsCloseProfile(srgb);
  if (stored) cmsCloseProfile(stored);
  cmsDeleteContext(context);
  return transform != nullptr;
}
