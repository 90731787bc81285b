// The capture tool, run as developers run it: a short show with Esc held
// from a chosen tick.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// size checks below then catch.
std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Forks and, in the child, enters CAPTURE_DIR and runs CAPTURE_BINARY with args as its argv,
// args[0] being the program name. A failed chdir exits 126 and a failed exec 127. The parent waits
// and returns the child's exit code, or -1 if the child did not exit normally. The tool's output
// is not captured.
int RunTool(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(CAPTURE_DIR) != 0) _exit(126);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(CAPTURE_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Capture, WritesFramesSheetConsoleAndAudio) {
  char dir[] = "/tmp/varn_capture_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/out";
  // "10,100:300:100" asks for ticks 10, 100, 200 and 300; Esc is held from tick 320 so that the
  // show ends on its own.
  ASSERT_EQ(RunTool({"varn_capture", "--out", out, "--at", "10,100:300:100", "--until", "320"}), 0);
  for (const char* name : {"frame_10.png", "frame_100.png", "frame_200.png", "frame_300.png", "sheet.png"}) {
    const std::string png = Read(out + "/" + name);
    ASSERT_GT(png.size(), 8u) << name;
    // Bytes 1 to 3 of any PNG signature spell "PNG".
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
  EXPECT_EQ(Read(out + "/console.txt"), "Initializing MIDAS Sound System\nLoading music\n");
  const std::string index = Read(out + "/index.txt");
  EXPECT_NE(index.find("frame_300.png 320x200\n"), std::string::npos) << index;
  EXPECT_NE(index.find("status 0\n"), std::string::npos) << index;
  const std::string wav = Read(out + "/audio.wav");
  // A PCM WAV header takes 44 bytes, so anything longer holds some samples.
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(wav.substr(8, 4), "WAVE");
  std::string cleanup = "rm -rf " + std::string(dir);
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST(Capture, RejectsBadOptions) {
  // Bad options exit with 2: "5:1:0" has a zero step, and "10" has no colon for TICK:BYTE.
  EXPECT_EQ(RunTool({"varn_capture", "--at", "5:1:0"}), 2);
  EXPECT_EQ(RunTool({"varn_capture", "--key", "10"}), 2);
  EXPECT_EQ(RunTool({"varn_capture", "--clock", "fast"}), 2);
  EXPECT_EQ(RunTool({"varn_capture", "--bogus"}), 2);
  EXPECT_EQ(RunTool({"varn_capture", "--help"}), 0);
}

}  // namespace
