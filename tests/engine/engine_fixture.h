/*
 * Resets the fake machine, the fake families and the state area before each test, along with the
 * blur, frame-buffer and text globals and ClearFlags, which lie outside the state area.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/entry.h"
#include "engine/screen.h"
#include "engine/state.h"
#include "tests/engine/engine_fakes.h"
#include "tests/host/fake_machine.h"

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake::ResetEngineFamilies();
    WipeState();
    BlurDistance = 1;
    FrameBufferBase = 0;
    RowShift = TextStride = TextStep = 0;
    std::memset(ClearFlags, 0, sizeof ClearFlags);
    mailbox = {};
  }
  VARN_INFOS mailbox = {};
};
