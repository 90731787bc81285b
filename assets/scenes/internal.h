// What the generator keeps beside the blobs, for its own tools.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "model.h"

namespace scenes {

struct Generated {
  std::map<std::string, std::vector<uint8_t>, std::less<>> blobs;
  Scene scene[2];  // the final scenes, in file order
  std::string report;
};

const Generated& Cache();

// The progress of SetProgress: a new step, then how far through it.
void ProgressStep(const char* step);
void ProgressCount(int done, int total);

}  // namespace scenes
