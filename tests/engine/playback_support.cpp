// Helpers of the playback tests; every test runs on the headless machine.
#include "playback_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bundle.h"
#include "platform/machine.h"
#include "platform/pc.h"

namespace {

// Starts the headless machine once before any test and stops it after all of them, so every test
// in the binary shares it.
struct HeadlessMachine : ::testing::Environment {
  void SetUp() override { pc::hl::start(); }
  void TearDown() override { pc::hl::stop(); }
};
const auto* const machine = ::testing::AddGlobalTestEnvironment(new HeadlessMachine);

}  // namespace

namespace playback_test {

// Writing 0 to port 0x3C7 sets the DAC read index; each read of 0x3C9 yields the next component,
// red, green, then blue, for entries 0 to 255.
std::vector<uint8_t> ReadDAC() {
  std::vector<uint8_t> v(768);
  pc::outp(0x3C7, 0);
  for (uint8_t& x : v) x = pc::inp(0x3C9);
  return v;
}

// Port 0x3C8 sets the write index to entry 0, and the 768 writes cover every component.
void FillDAC(uint8_t value) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::outp(0x3C9, value);
}

// Both scene assets must be longer than 4 bytes and begin with the "PLAY" tag.
bool HaveBuiltInScenes() {
  Asset one = FindAsset("SceneFile1"), two = FindAsset("SceneFile2");
  return one.size > 4 && two.size > 4 && std::memcmp(one.data, "PLAY", 4) == 0 &&
         std::memcmp(two.data, "PLAY", 4) == 0;
}

}  // namespace playback_test
