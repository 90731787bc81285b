// The varn executable: the machine opens the window and runs the program on a
// thread of its own; the status keeps its low eight bits, as DOS did.
#include "host/module_file.h"
#include "host/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  FindDefaultModule();
  pc::sdl::Options options;
  options.title = "Vandrel II";  // the window names the show
  return pc::sdl::run(argc, argv, VarnMain, options) & 0xFF;
}
