/*
 * Drives the engine's Start entry with each command and a mailbox, then checks the effects through
 * the fake machine's log, VGA memory and DAC, the QueltBSS state area and the globals outside it.
 * The set-ups of part one and part two are tested for their call order and for what they wipe and
 * keep. Other tests cover unknown commands, the on/off switches, the running commands, video modes
 * and blur distance. Several tests rely on an earlier INIT command within the same test.
 */
#include <vector>

#include "engine/text.h"
#include "tests/engine/engine_fixture.h"

namespace {

using fake::E;
using fake::M;


TEST_F(EngineTest, Part1SetUpInOrder) {
  EngineState& s = QueltBSS;
  s.MouseOn = s.TimingOn = s.Video640 = s.AntiAliasOn = s.ZMode = 1;
  s.BackBuffer[1234] = 9;
  s.BackBufferGuard[10] = 9;
  BlurDistance = 3;
  FrameBufferBase = 0x1000;
  // Each progress line is on the screen before its step runs.
  std::vector<std::string> inkAtStep;
  // For each hooked call, records whether column 0 of rows 16, 24, 32 and 40 holds colour 255, as
  // four digits.
  E.onCall = [&](const char* name) {
    const int rows[] = {16, 24, 32, 40};
    std::string ink;
    for (int r : rows) ink += M.Vga()[r * 320] == 255 ? '1' : '0';
    inkAtStep.push_back(std::string(name) + ":" + ink);
  };
  Start(CMD_INIT_PART1, &mailbox);
  EXPECT_EQ(M.Log(),
            "InitFPU SelectSceneFile 1 ParseScene int10 0013 ResetPalette ResetAnimTextures WrapUV ResetVisibility 1 "
            "BuildPalettes InitTextures BuildReciprocals InitKnot FillZBuffer");
  // Indexes count hooked calls from InitFPU at 0, and int10 0013 is not one of them, so
  // BuildPalettes, the eighth, is 7. One more row is inked before each of these four steps.
  EXPECT_EQ(inkAtStep[7], "BuildPalettes:1000");
  EXPECT_EQ(inkAtStep[8], "InitTextures:1100");
  EXPECT_EQ(inkAtStep[9], "BuildReciprocals:1110");
  EXPECT_EQ(inkAtStep[10], "InitKnot:1111");
  // The wipe, then the set-up's own values.
  EXPECT_EQ(s.MailboxPtr, nullptr);
  // Start stores the mailbox before the set-up wipes the state area, so MailboxPtr reads null and
  // the flags set above are back to 0.
  EXPECT_EQ(s.MouseOn + s.TimingOn + s.Video640 + s.AntiAliasOn + s.ZMode, 0);
  EXPECT_EQ(s.BackBuffer[1234], 0);
  EXPECT_EQ(s.BackBufferGuard[10], 0);
  EXPECT_EQ(s.RenderType, RENDER_MAPPING);
  EXPECT_EQ(s.HalfRate + s.BlobOn + s.EventsOn, 3);
  EXPECT_EQ(s.ScreenW, 320);
  EXPECT_EQ(s.DrawBuffer, s.BackBuffer);
  for (uint8_t f : ClearFlags) ASSERT_EQ(f, 1);
  // Kept: outside the area.
  EXPECT_EQ(BlurDistance, 3);
  EXPECT_EQ(FrameBufferBase, 0x1000);
  // The screen is colour 0, dark blue; colour 255 the banner's grey.
  for (int i = 0; i < 64000; i++) ASSERT_EQ(M.Vga()[i], 0) << i;
  // In 6-bit DAC values, colour 0 is (0, 0, 10) and colour 255 is (50, 50, 50).
  EXPECT_EQ(M.dac[0] << 16 | M.dac[1] << 8 | M.dac[2], 10);
  EXPECT_EQ(M.dac[765] << 16 | M.dac[766] << 8 | M.dac[767], 50 << 16 | 50 << 8 | 50);
}

TEST_F(EngineTest, Part2SetUpInOrder) {
  EngineState& s = QueltBSS;
  s.AntiAliasOn = s.Video640 = s.MouseOn = s.TimingOn = 1;
  BlurDistance = 4;
  FrameBufferBase = 0x2000;
  bool paletteLoadedLast = false;
  E.onCall = [&](const char* name) {
    // The DAC is compared when ShiftMaterial7Corners is called, so the part two palette must be
    // loaded before that last step.
    if (std::string(name) == "ShiftMaterial7Corners") {
      const auto& pal = M.assets["Part2Palette"];
      paletteLoadedLast = std::equal(pal.begin(), pal.end(), M.dac);
    }
  };
  Start(CMD_INIT_PART2, &mailbox);
  EXPECT_EQ(M.Log(),
            "SelectSceneFile 2 ParseScene ResetAnimTextures ResetVisibility 2 SetTextureBankBase BuildReciprocals "
            "FillZBuffer LoadPart2Textures ShiftMaterial7Corners");
  EXPECT_TRUE(paletteLoadedLast);

  EXPECT_EQ(s.AntiAliasOn + s.Video640 + s.MouseOn + s.TimingOn, 0);
  EXPECT_EQ(s.HalfRate + s.BlobOn + s.EventsOn, 0);
  EXPECT_EQ(s.ZMode, 1);
  EXPECT_EQ(s.RenderType, RENDER_MAPPING);
  EXPECT_EQ(s.ScreenW, 320);
  EXPECT_EQ(s.DrawBuffer, s.BackBuffer);
  EXPECT_EQ(BlurDistance, 4);
  EXPECT_EQ(FrameBufferBase, 0x2000);
  // The offset is the distance times the 320-pixel width: 4 * 320.
  EXPECT_EQ(BlurOffsets[3], 4 * 320);
  for (uint8_t f : ClearFlags) ASSERT_EQ(f, 1);
}

TEST_F(EngineTest, UnknownCommandsOnlyStoreTheMailbox) {
  Start(CMD_INIT_PART1, &mailbox);
  M.log.clear();
  for (int32_t command : {21, -1, 1000, INT32_MIN}) {
    VARN_INFOS other = {};
    VARN_INFOS* kept = QueltBSS.MailboxPtr;
    // The whole area is snapshotted, and MailboxPtr is put back after the command, so the bytewise
    // compare covers everything else.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(&QueltBSS), reinterpret_cast<uint8_t*>(&QueltBSS + 1));
    Start(command, &other);
    EXPECT_EQ(QueltBSS.MailboxPtr, &other);
    QueltBSS.MailboxPtr = kept;
    EXPECT_EQ(std::memcmp(before.data(), &QueltBSS, before.size()), 0) << command;
  }
  EXPECT_EQ(M.Log(), "");
}

TEST_F(EngineTest, SwitchCommands) {
  struct Case {
    int32_t command;
    int32_t EngineState::*field;
    int32_t value;
  } cases[] = {
      {CMD_TIMING_ON, &EngineState::TimingOn, 1},       {CMD_TIMING_OFF, &EngineState::TimingOn, 0},
      {CMD_RENDER_FLAT, &EngineState::RenderType, RENDER_FLAT},
      {CMD_RENDER_MAPPING, &EngineState::RenderType, RENDER_MAPPING},
      {CMD_SORT_ZBUFFER, &EngineState::ZMode, 1},       {CMD_SORT_RADIX, &EngineState::ZMode, 0},
      {CMD_MOUSE_ON, &EngineState::MouseOn, 1},         {CMD_ANTIALIAS_ON, &EngineState::AntiAliasOn, 1},
      {CMD_ANTIALIAS_OFF, &EngineState::AntiAliasOn, 0},
  };
  for (auto& c : cases) {
    // 12345 matches no expected value, so each check proves that the command wrote its field.
    QueltBSS.*c.field = 12345;
    Start(c.command, &mailbox);
    EXPECT_EQ(QueltBSS.*c.field, c.value) << c.command;
  }
  EXPECT_EQ(M.Log(), "ResetPalette");  // command 10 only
}

TEST_F(EngineTest, RunningCommandsReachTheirFamilies) {
  QueltBSS.AnimFrame = 4321;
  E.projY = 1.5f;
  mailbox.Frame = -7;
  Start(CMD_RUN_PART1, &mailbox);
  Start(CMD_SHOW_STATUS, &mailbox);
  Start(CMD_RUN_PART2, &mailbox);
  // Frame keeps -7 through the first three commands; CMD_SYNC writes the AnimFrame 4321 into it.
  EXPECT_EQ(mailbox.Frame, -7);
  Start(CMD_SYNC, &mailbox);
  EXPECT_EQ(mailbox.Frame, 4321);
  Start(CMD_CLOSE, &mailbox);
  // CMD_CLOSE reports ProjYNow's answer, here E.projY 1.5, in Offset.
  EXPECT_EQ(mailbox.Offset, 1.5f);
  EXPECT_EQ(M.Log(), "RunPart1 ShowStatus RunPart2 UpdateBlob RestoreFPU");
}

TEST_F(EngineTest, CloseAfterSetUpReportsTheWipedProjection) {
  Start(CMD_INIT_PART2, &mailbox);
  mailbox.Offset = 99.0f;
  Start(CMD_CLOSE, &mailbox);
  // The 99 is overwritten with 0, which is what ProjYNow answers after the fixture's reset.
  EXPECT_EQ(mailbox.Offset, 0.0f);
}

TEST_F(EngineTest, VideoCommands) {
  mailbox.LFBAddy = static_cast<int32_t>(fake::kLfbAddress);
  Start(CMD_INIT_PART1, &mailbox);
  M.log.clear();
  // 11 then 9: antialiased output in the 640x400 geometry.
  Start(CMD_VIDEO_640X400, &mailbox);
  Start(CMD_ANTIALIAS_ON, &mailbox);
  // After 640x400 and then antialiasing on, both flags hold, the width is 640 and FrameBufferBase
  // takes the mailbox's LFBAddy.
  EXPECT_EQ(QueltBSS.ScreenW, 640);
  EXPECT_EQ(QueltBSS.Video640, 1);
  EXPECT_EQ(QueltBSS.AntiAliasOn, 1);
  EXPECT_EQ(FrameBufferBase, static_cast<int32_t>(fake::kLfbAddress));
  // 9 then 11: plain 640x400.
  Start(CMD_VIDEO_640X400, &mailbox);
  // Choosing 640x400 again turns antialiasing off.
  EXPECT_EQ(QueltBSS.AntiAliasOn, 0);
  // 12: mode 13h and 320x200.
  Start(CMD_VIDEO_320X200, &mailbox);
  EXPECT_EQ(QueltBSS.ScreenW, 320);
  EXPECT_EQ(QueltBSS.Video640, 0);
  EXPECT_EQ(M.Log(), "ResetPalette ResetPalette int10 0013 ResetPalette ResetPalette");
}

TEST_F(EngineTest, BlurDistanceCommands) {
  SetScreenSize(0);
  Start(CMD_BLUR_NARROWER, &mailbox);
  // Narrowing at distance 1 stays at 1, and the row offset is -320 for the 320 width.
  EXPECT_EQ(BlurDistance, 1);
  EXPECT_EQ(BlurOffsets[2], -320);
  BlurOffsets[0] = 777;  // not rewritten at distance 1
  Start(CMD_BLUR_NARROWER, &mailbox);
  EXPECT_EQ(BlurOffsets[0], 777);
  PatchBlur();
  Start(CMD_BLUR_WIDER, &mailbox);
  Start(CMD_BLUR_NARROWER, &mailbox);
  // Offsets are {-d, d, -d * width, d * width}: at d 1 and width 320 that gives {-1, 1, -320,
  // 320}.
  EXPECT_EQ(std::vector<int32_t>(BlurOffsets, BlurOffsets + 4), (std::vector<int32_t>{-1, 1, -320, 320}));
  SetScreenSize(1);
  for (int i = 0; i < 3; i++) Start(CMD_BLUR_WIDER, &mailbox);
  // Three widenings from 1 reach 4, and the row offsets of 2560 show a width of 640 after
  // SetScreenSize(1).
  EXPECT_EQ(std::vector<int32_t>(BlurOffsets, BlurOffsets + 4), (std::vector<int32_t>{-4, 4, -2560, 2560}));
  // Part two's set-up keeps the distance.
  Start(CMD_INIT_PART2, &mailbox);
  EXPECT_EQ(BlurDistance, 4);
  // Part two's set-up returns to the 320 width, so the same distance gives 4 * 320 = 1280.
  EXPECT_EQ(std::vector<int32_t>(BlurOffsets, BlurOffsets + 4), (std::vector<int32_t>{-4, 4, -1280, 1280}));
}

}  // namespace
