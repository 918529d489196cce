// stb_image_impl.cpp: stb_image's code, built for the decoding benchmark only.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb_image.h>
