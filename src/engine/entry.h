// The scene engine's one entry, its command numbers and its switches' values.
#pragma once

#include <cstdint>

#include "host/types.h"

enum : int32_t {
  CMD_INIT_PART1 = 0,
  CMD_RUN_PART1 = 1,
  CMD_SHOW_STATUS = 2,
  CMD_SYNC = 3,
  CMD_CLOSE = 4,
  CMD_TIMING_ON = 5,
  CMD_TIMING_OFF = 6,
  CMD_BLUR_WIDER = 7,
  CMD_BLUR_NARROWER = 8,
  CMD_ANTIALIAS_ON = 9,
  CMD_ANTIALIAS_OFF = 10,
  CMD_VIDEO_640X400 = 11,
  CMD_VIDEO_320X200 = 12,
  CMD_RENDER_MAPPING = 13,
  CMD_RENDER_FLAT = 14,
  CMD_SORT_ZBUFFER = 15,
  CMD_SORT_RADIX = 16,
  CMD_MOUSE_ON = 17,
  CMD_INIT_PART2 = 18,
  CMD_RUN_PART2 = 19,
  CMD_RUN_ENDING = 20,
};

// RenderType values: 'M' 'A' 'P' 0x82 and 'F' 'L' 'A' 'T' read big-endian.
constexpr int32_t RENDER_MAPPING = 0x4D415082;
constexpr int32_t RENDER_FLAT = 0x464C4154;

// 20000.0f, the z-buffer's "nothing drawn here".
constexpr uint32_t ZBUFFER_FAR = 0x469C4000;

// Runs one engine command; every call passes the mailbox anew.
void Start(int32_t command, VARN_INFOS* mailbox);

// The two set-up commands.
void InitPart1();
void InitPart2();
