/*
 * Writes an 8-bit RGB image through libpng to a file opened in binary mode, one row at a time; any
 * libpng error jumps back to the setjmp, which frees both structures, closes the file and returns
 * false.
 */
#include "common/png_write.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Row y begins y * width * 3 bytes in; the size_t cast keeps that offset out of int arithmetic.
  for (int y = 0; y < height; y++) png_write_row(png, const_cast<uint8_t*>(rgb + static_cast<size_t>(y) * width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes that fail to flush on close also make the result false.
  return std::fclose(f) == 0;
}
