// The program's icon, drawn at any size: three overlapping translucent squares, red,
// green and blue, on a grey tile, as the demo itself looks.
#pragma once

#include <cstdint>
#include <vector>

// size x size pixels, top row first, each 0xAARRGGBB with straight (not premultiplied)
// alpha: the layout of X11's _NET_WM_ICON, from which the icon files are made too.
std::vector<uint32_t> iconPixels(int size);

// The sizes the icon is made in for the desktop's themes and Windows' .ico.
constexpr int iconSizes[] = {16, 32, 48, 64, 128, 256};
