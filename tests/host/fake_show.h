// Stand-ins for the engine, the intro, the mesher and the VESA search, so
// the host's tests see every call the host makes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/types.h"
#include "host/vesa.h"

namespace fake {

struct Show {
  std::vector<int> commands;  // every Start, in order
  std::vector<VARN_INFOS> mailboxes;  // the mailbox at every Start
  std::vector<uint64_t> retraces;     // the clock at every Start
  std::function<void(int command)> onStart;  // runs before the fake's own work
  std::vector<int> blobPasses;        // Frame at every Advance_Blobs
  std::vector<float> blobTimes;       // B_Rot seen by every Advance_Blobs
  int32_t animFrame = 0;
  // How commands 1 and 19 move the engine's frame; by default with the clock.
  std::function<int32_t(int32_t frameNumber)> part1Frame = [](int32_t fn) { return fn / 2; };
  std::function<int32_t(int32_t frameNumber)> part2Frame = [](int32_t fn) { return fn; };
  std::function<void()> intro;  // runs inside Effect0
  intptr_t vesaResult = 0;      // 0: the block below
  VESA_BUFFER block = {0x101, static_cast<int32_t>(0xE0000000u), 0, 0, 640, 400, 8, 4 << 20, 256000, 16, 0, 0, 0, 0};
  int blobVertices = 123, blobPolys = 45;
};

extern Show S;
void ResetShow();

}  // namespace fake
