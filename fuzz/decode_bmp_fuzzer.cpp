// decode_bmp_fuzzer.cpp: libFuzzer entry for decodeBmp; any failed check aborts,
// which libFuzzer reports as a crash and saves the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string failure = checkDecode(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "decodeBmp check failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
