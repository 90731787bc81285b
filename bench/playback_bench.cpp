// Cost of one catch-up tick of part one: the camera, axes and 41 object
// tracks at half rate and the visibility stream (events off). Uses the
// built-in scene one when the bundle is linked in, else a synthetic scene of
// the same shape.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "bundle.h"
#include "engine/pacing.h"
#include "engine/scene.h"
#include "engine/screen.h"
#include "engine/state.h"
#include "platform/machine.h"

namespace {

struct Writer {
  std::vector<uint8_t> b;
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 0xFF);
  }
  void u16(uint16_t v) {
    b.push_back(v & 0xFF);
    b.push_back(v >> 8);
  }
  void tag(const char* t) { b.insert(b.end(), t, t + 4); }
  void key(float base) {
    for (int i = 0; i < 12; ++i) {
      float f = base + i;
      uint32_t u;
      std::memcpy(&u, &f, 4);
      u32(u);
    }
  }
};

// Scene one's shape: 43 tracks of 9,651 frames (camera 3, axes 4), five
// static objects, the others with a hold every few keys; one MSH2 object per
// object track.
std::vector<uint8_t> SyntheticScene() {
  const uint32_t frames = 9651, tracks = 43, objects = 41;
  Writer f;
  f.tag("PLAY");
  f.u32(0);
  f.u32(0x15000000);
  f.tag("CAMS");
  f.u32(16);
  f.u32(1);
  f.u16(4);
  f.u16(3);
  f.tag("MSH2");
  f.u32(24 + 104 * objects);
  f.u32(objects);
  for (int i = 0; i < 3; ++i) f.u32(24 + 104 * objects);
  f.b.resize(f.b.size() + 104 * objects);
  f.tag("ANIM");
  f.tag("PACK");
  f.u32(tracks);
  size_t table = f.b.size();
  f.b.resize(f.b.size() + 4 * tracks);
  f.u32(frames);
  f.u32(tracks);
  for (uint32_t t = 0; t < tracks; ++t) {
    f.tag("trak");
    f.b.resize(f.b.size() + 8);
    f.u32(t == 3 ? 3 : t == 4 ? 2 : 1);
  }
  for (uint32_t t = 0; t < tracks; ++t) {
    uint32_t at = static_cast<uint32_t>(f.b.size());
    std::memcpy(&f.b[table + 4 * t], &at, 4);
    if (t >= 38) {  // static
      f.tag("QLT!");
      f.u32(frames);
      f.key(0);
      continue;
    }
    for (uint32_t k = 0; k < frames;) {
      if (t > 4 && k % 16 == 8) {
        f.tag("QLT!");
        f.u32(4);
        f.key(static_cast<float>(k));
        k += 4;
      } else {
        f.key(static_cast<float>(k));
        k += 1;
      }
    }
  }
  return f.b;
}

// 19,300 ticks, about five polygons leaving and five entering per tick.
std::vector<uint8_t> SyntheticStream() {
  Writer s;
  for (uint32_t t = 0; t < 19300; ++t) {
    for (uint32_t i = 0; i < 5; ++i) s.u16(static_cast<uint16_t>((t * 7 + i * 977) % 5293));
    s.u16(0xFFFF);
    for (uint32_t i = 0; i < 5; ++i) s.u16(static_cast<uint16_t>((t * 7 + 35 + i * 977) % 5293));
    s.u16(0xFFFF);
  }
  return s.b;
}

void BM_PartOneCatchUpTick(benchmark::State& state) {
  pc::hl::start();  // the fades and the keyboard go through the headless machine
  static std::vector<uint8_t> scene_copy, stream_copy;
  Asset scene = FindAsset("SceneFile1"), stream = FindAsset("VisibilityStream1");
  if (scene.size < 4 || std::memcmp(scene.data, "PLAY", 4) != 0) {
    scene_copy = SyntheticScene();
    stream_copy = SyntheticStream();
    scene = {scene_copy.data(), scene_copy.size()};
    stream = {stream_copy.data(), stream_copy.size()};
  }
  VARN_INFOS mail{};
  mail.Do_Blob = 1;
  EngineState& S = QueltBSS;
  auto start = [&] {
    std::memset(&S, 0, sizeof S);
    S.MailboxPtr = &mail;
    SetScreenSize(0);  // the drawn tick that ends each call presents and draws
    S.DrawBuffer = S.BackBuffer;
    S.SceneStart = scene.data;
    S.SceneEnd = scene.data + scene.size;
    ParseScene();
    for (int32_t& h : S.HoldCount) h = -1;
    S.VisibilityCursor = stream.data;
    S.VisibilityEnd = stream.data + stream.size;
    S.HalfRate = 1;
    S.EventsOn = 0;
  };
  start();
  int32_t ticks = 0;
  for (auto _ : state) {
    if (++ticks == 19000) {  // the streams' end: start the part again
      state.PauseTiming();
      start();
      ticks = 0;
      state.ResumeTiming();
    }
    CatchUpTickPart1();
  }
  state.SetLabel(scene.data == scene_copy.data() ? "synthetic scene one" : "scene one");
}
BENCHMARK(BM_PartOneCatchUpTick);

}  // namespace
