// scripts/build.sh, which ./run.sh builds with: silent when nothing needs
// building, the work shown when there is some. On a small project of its own
// with a source folder checked at every build, as varn's are.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs a shell command; its output (standard output and error) and status.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

TEST(BuildScript, SaysNothingWhenNothingNeedsBuilding) {
  const fs::path dir = fs::temp_directory_path() / ("varn_build_script_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "src");
  std::ofstream(dir / "CMakeLists.txt") << "cmake_minimum_required(VERSION 3.20)\n"
                                           "project(tiny C)\n"
                                           "file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.c)\n"
                                           "add_executable(tiny ${srcs})\n";
  std::ofstream(dir / "src" / "main.c") << "int main(void) { return 0; }\n";
  int status = -1;
  const std::string configure = "cmake -S " + dir.string() + " -B " + (dir / "build").string() + " -G Ninja";
  Shell(configure, &status);
  ASSERT_EQ(status, 0);
  const std::string build = std::string(VARN_BUILD_SCRIPT) + " " + (dir / "build").string() + " tiny";

  const std::string first = Shell(build, &status);
  EXPECT_EQ(status, 0) << first;
  EXPECT_NE(first.find("Linking C executable tiny"), std::string::npos) << first;
  const std::string again = Shell(build, &status);
  EXPECT_EQ(status, 0) << again;
  EXPECT_EQ(again, "");
  // A failing build still fails, with its errors shown.
  std::ofstream(dir / "src" / "main.c") << "int main(void) { return nonesuch; }\n";
  const std::string broken = Shell(build, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(broken.find("nonesuch"), std::string::npos) << broken;
  fs::remove_all(dir);
}

}  // namespace
