// make_icon.cpp: writes the program's icon into the folder given as argument, as
// hicolor/SIZExSIZE/apps/tumble.png for each size, the layout of the desktop's icon
// themes, and as tumble.ico (the same PNGs, one entry each) for the Windows executable.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/icon.h"

namespace {

using Bytes = std::vector<unsigned char>;

void putBig32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift));
}
void putLittle16(Bytes& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}
void putLittle32(Bytes& out, uint32_t value) {
  putLittle16(out, value & 0xffff);
  putLittle16(out, value >> 16);
}

uint32_t crc32(const unsigned char* data, size_t size) {
  uint32_t crc = 0xffffffff;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void putChunk(Bytes& png, const char* type, const Bytes& data) {
  putBig32(png, static_cast<uint32_t>(data.size()));
  size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBig32(png, crc32(png.data() + start, png.size() - start));
}

// A zlib stream of stored (uncompressed) blocks: an icon is small, and this needs no library.
Bytes zlibStored(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  constexpr size_t maxBlock = 65535;
  size_t offset = 0;
  do {
    size_t size = std::min(maxBlock, data.size() - offset);
    bool last = offset + size == data.size();
    out.push_back(last ? 1 : 0);
    putLittle16(out, static_cast<uint32_t>(size));
    putLittle16(out, static_cast<uint32_t>(~size & 0xffff));
    out.insert(out.end(), data.begin() + static_cast<long>(offset), data.begin() + static_cast<long>(offset + size));
    offset += size;
  } while (offset < data.size());
  uint32_t a = 1, b = 0;
  for (unsigned char byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  putBig32(out, b << 16 | a);
  return out;
}

// An 8-bit RGBA PNG of pixels as iconPixels gives them.
Bytes png(int size, const std::vector<uint32_t>& pixels) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  putBig32(header, static_cast<uint32_t>(size));
  putBig32(header, static_cast<uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, adaptive filters, no interlace
  putChunk(png, "IHDR", header);
  Bytes rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      uint32_t argb = pixels[static_cast<size_t>(y) * size + x];
      rows.insert(rows.end(), {static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                               static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)});
    }
  }
  putChunk(png, "IDAT", zlibStored(rows));
  putChunk(png, "IEND", {});
  return png;
}

// An .ico whose entries are PNGs, as Windows has read them since Vista.
Bytes ico(const std::vector<std::pair<int, Bytes>>& images) {
  Bytes out;
  putLittle16(out, 0);
  putLittle16(out, 1);  // an icon, not a cursor
  putLittle16(out, static_cast<uint32_t>(images.size()));
  constexpr uint32_t headerSize = 6, entrySize = 16;
  uint32_t offset = headerSize + entrySize * static_cast<uint32_t>(images.size());
  for (const auto& [size, data] : images) {
    out.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));  // 0 stands for 256
    out.push_back(static_cast<unsigned char>(size == 256 ? 0 : size));
    out.insert(out.end(), {0, 0});  // no palette, reserved
    putLittle16(out, 1);            // planes
    putLittle16(out, 32);           // bits per pixel
    putLittle32(out, static_cast<uint32_t>(data.size()));
    putLittle32(out, offset);
    offset += static_cast<uint32_t>(data.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.second.begin(), image.second.end());
  return out;
}

bool writeFile(const std::string& name, const Bytes& data) {
  FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon FOLDER\n");
    return 2;
  }
  std::string folder = argv[1];
  std::vector<std::pair<int, Bytes>> images;
  for (int size : iconSizes) {
    images.emplace_back(size, png(size, iconPixels(size)));
    std::string side = std::to_string(size);
    std::filesystem::path apps = std::filesystem::path(folder) / "hicolor" / (side + "x" + side) / "apps";
    std::error_code error;
    std::filesystem::create_directories(apps, error);
    std::string name = (apps / "tumble.png").string();
    if (error || !writeFile(name, images.back().second)) {
      std::fprintf(stderr, "make_icon: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  if (!writeFile(folder + "/tumble.ico", ico(images))) {
    std::fprintf(stderr, "make_icon: cannot write %s/tumble.ico\n", folder.c_str());
    return 1;
  }
  return 0;
}
