// Resets the host's globals and the fakes before each test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/demo.h"
#include "host/frame_clock.h"
#include "host/options.h"
#include "host/startup.h"
#include "platform/pc.h"
#include "tests/host/fake_machine.h"
#include "tests/host/fake_show.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::ResetShow();
    ResetOptions();
    FrameCount.store(0);
    RefreshRate = 70000;
    MailToASM = {};
    KeyPressed = 0;
    FirstFrame = 0;
    VESABuffer = nullptr;
    Module = nullptr;
    OldIT = 0;
    Error = 0;
  }

  // Runs the program; a fatal exit gives 1000 + its status.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "varn");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    try {
      return VarnMain(static_cast<int>(argv.size()), argv.data());
    } catch (const pc::Exit& e) {
      return 1000 + e.status;
    }
  }

  // A show that ends each part on its first pass and takes Esc in the end
  // pictures.
  void ShortShow() {
    fake::S.part1Frame = [](int32_t) { return 9648; };
    fake::S.part2Frame = [](int32_t) { return 2999; };
    fake::M.keyTimeline[5] = 0x01;
  }
};
