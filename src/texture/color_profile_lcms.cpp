// color_profile_lcms.cpp: embedded ICC profiles applied with LittleCMS 2, each
// conversion in a context of its own whose allocations are all made in one block of
// kColorProfileHeapLimit taken up front, so no profile can make a small file take
// much memory, and no allocation of LittleCMS's can fail but for want of room there:
// LittleCMS does not check every block it asks for, and the room kept beyond the
// largest profile admitted is what keeps those blocks coming.
#include <lcms2.h>
#include <lcms2_plugin.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "texture/color_profile.h"
#include "texture/read_failure.h"

namespace {

// A conversion's heap: its blocks lie end to end in one allocation, placed first
// fit; free neighbours are merged as a search passes them.
struct Arena {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  bool ranShort = false;  // a block was refused for want of room
};

// Every block starts with its size and the arena it lies in. The context's own record
// is allocated before its user data (the arena) can be looked up, so that one block
// comes from the C heap and names no arena.
struct alignas(std::max_align_t) BlockHeader {
  Arena* arena;
  size_t size;
  bool free;
};

constexpr size_t kAlign = alignof(std::max_align_t);

BlockHeader* after(BlockHeader* block) {
  return reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(block + 1) + block->size);
}

bool openArena(Arena& arena) {
  arena.bytes = static_cast<unsigned char*>(std::malloc(kColorProfileHeapLimit));
  if (!arena.bytes) return false;
  arena.size = kColorProfileHeapLimit;
  BlockHeader* all = reinterpret_cast<BlockHeader*>(arena.bytes);
  all->arena = &arena;
  all->size = arena.size - sizeof(BlockHeader);
  all->free = true;
  return true;
}

void* arenaMalloc(Arena& arena, size_t size) {
  size_t need = size == 0 ? kAlign : (size + kAlign - 1) / kAlign * kAlign;
  BlockHeader* end = reinterpret_cast<BlockHeader*>(arena.bytes + arena.size);
  for (BlockHeader* block = reinterpret_cast<BlockHeader*>(arena.bytes); block != end; block = after(block)) {
    if (!block->free) continue;
    for (BlockHeader* next = after(block); next != end && next->free; next = after(block))
      block->size += sizeof(BlockHeader) + next->size;
    if (block->size < need) continue;
    if (block->size - need >= sizeof(BlockHeader) + kAlign) {
      BlockHeader* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<unsigned char*>(block + 1) + need);
      rest->arena = &arena;
      rest->size = block->size - need - sizeof(BlockHeader);
      rest->free = true;
      block->size = need;
    }
    block->free = false;
    return block + 1;
  }
  arena.ranShort = true;
  return nullptr;
}

void* budgetMalloc(cmsContext context, cmsUInt32Number size) {
  Arena* arena = static_cast<Arena*>(cmsGetContextUserData(context));
  if (arena) return arenaMalloc(*arena, size);
  BlockHeader* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) return nullptr;
  header->arena = nullptr;
  header->size = size;
  header->free = false;
  return header + 1;
}

void budgetFree(cmsContext, void* block) {
  if (!block) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  if (header->arena) {
    header->free = true;
  } else {
    std::free(header);
  }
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

// The context, its heap and the transform, kept for as long as rows come.
struct SrgbConversion {
  Arena arena;
  cmsContext context;
  cmsHTRANSFORM transform;
};

const bool kAppliesColorProfiles = true;

namespace {

void freeConversion(SrgbConversion* conversion) {
  if (conversion->context) cmsDeleteContext(conversion->context);
  std::free(conversion->arena.bytes);
  delete conversion;
}

}  // namespace

SrgbConversion* openSrgbConversion(const unsigned char* profile, size_t size, uint32_t intent,
                                   const char** why) {
  *why = nullptr;
  if (size > kMaxProfileBytes) {
    *why = kProfileTooLarge;
    return nullptr;
  }
  SrgbConversion* conversion = new (std::nothrow) SrgbConversion();
  if (!conversion || !openArena(conversion->arena) ||
      !(conversion->context = cmsCreateContext(&budgetPlugin, &conversion->arena))) {
    *why = kOutOfMemory;
    if (conversion) freeConversion(conversion);
    return nullptr;
  }
  cmsContext context = conversion->context;
  // A broken profile is an ordinary outcome here, not a message for the user.
  cmsSetLogErrorHandlerTHR(context, ignoreError);
  // The small built-in profile first, then the picture's, so that the blocks made
  // before any of the picture's come first.
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(context);
  cmsHPROFILE stored =
      srgb ? cmsOpenProfileFromMemTHR(context, profile, static_cast<cmsUInt32Number>(size)) : nullptr;
  cmsHTRANSFORM transform = nullptr;
  if (stored && cmsGetColorSpace(stored) == cmsSigRgbData) {
    transform = cmsCreateTransformTHR(context, stored, TYPE_RGB_8, srgb, TYPE_RGB_8, iccIntent(intent), 0);
  }
  // The transform keeps what it needs of both profiles.
  if (srgb) cmsCloseProfile(srgb);
  if (stored) cmsCloseProfile(stored);
  if (!transform) {
    if (conversion->arena.ranShort) *why = kProfileTooLarge;
    freeConversion(conversion);
    return nullptr;
  }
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
  freeConversion(conversion);
}
