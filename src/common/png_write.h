// Writes an RGB picture (3 bytes a pixel, rows top down) as a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be written.
bool WritePngRgb(const std::string& path, int width, int height, const uint8_t* rgb);
inline bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb) {
  return rgb.size() >= static_cast<size_t>(width) * height * 3 && WritePngRgb(path, width, height, rgb.data());
}
