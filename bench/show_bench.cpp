// Whole parts of the show drawn on every tick, as the host drives them, on
// the headless machine with the built-in scenes: part one in each of its four
// outputs (320x200 into the VGA window, 640x400 through the linear frame
// buffer, and both antialiased to true colour), with the metaball passes,
// and part two. One iteration is the whole part; "ticks/s" is the rate.
#include <benchmark/benchmark.h>

#include "host/demo.h"

#include <cstdint>

#include "engine/entry.h"
#include "host/types.h"
#include "host/vesa.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

enum Output { kVga320, kLfb640, kAa320, kAa640 };

// The engine set up as the host's start-up leaves it for that output, with
// the VESA mode found, mapped and set on the default virtual card.
void SetUpShow(Output output, VARN_INFOS* mail) {
  pc::hl::start();
  DunokaVESABuffer = {};
  LFBMapped = 0;
  *mail = {};
  mail->AntiAliasing = 1;
  mail->Mouse = 1;
  mail->Do_Blob = 1;
  mail->BlbVtxAddy = Static_Vertex;
  mail->BlbPolys = Static_Polys;
  mail->BlbNormals = Static_Normals;
  Start(CMD_INIT_PART1, mail);
  Init_Blobs();
  B_Rot = 0.0f;
  mail->Blob_Ok = 1;
  if (output == kVga320) return;
  const bool wide = output != kAa320;
  const intptr_t found = GetVESABuffer(wide ? 640 : 320, wide ? 400 : 200, output == kLfb640 ? 8 : 32);
  if (found >= -9 && found <= -1) return;
  const VESA_BUFFER* v = reinterpret_cast<const VESA_BUFFER*>(found);
  pc::REGS r = {};
  r.w.ax = 0x4F02;
  r.w.bx = static_cast<uint16_t>(v->Mode);
  pc::int386(0x10, &r, &r);
  mail->ScreenOffset = v->ExtraPixels;
  mail->LFBAddy = v->LinearBase;
  if (wide) Start(CMD_VIDEO_640X400, mail);
  if (output != kLfb640) Start(CMD_ANTIALIAS_ON, mail);
}

void PartOne(benchmark::State& state) {
  VARN_INFOS mail;
  int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpShow(static_cast<Output>(state.range(0)), &mail);
    state.ResumeTiming();
    int32_t tick = 0;
    do {
      FeedBlob(&mail);
      mail.FrameNumber = tick++;
      Start(CMD_RUN_PART1, &mail);
      Start(CMD_SYNC, &mail);
    } while (mail.Frame < 9648);
    ticks += tick;
  }
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(PartOne)
    ->ArgName("output")
    ->Arg(kVga320)
    ->Arg(kLfb640)
    ->Arg(kAa320)
    ->Arg(kAa640)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

void PartTwo(benchmark::State& state) {
  VARN_INFOS mail;
  int64_t ticks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetUpShow(kVga320, &mail);
    Start(CMD_INIT_PART2, &mail);
    state.ResumeTiming();
    int32_t tick = 0;
    do {
      mail.FrameNumber = tick++;
      Start(CMD_RUN_PART2, &mail);
      Start(CMD_SYNC, &mail);
    } while (mail.Frame < 2999);
    ticks += tick;
  }
  state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(PartTwo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
