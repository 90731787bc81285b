#include "host/frame_clock.h"

std::atomic<uint32_t> FrameCount{0};
uint32_t RefreshRate = 70000;
