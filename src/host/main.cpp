// The varn executable: the machine opens the window and runs the program on a
// thread of its own; the status keeps its low eight bits, as DOS did.
#include <fcntl.h>
#include <unistd.h>

#include "host/module_file.h"
#include "host/startup.h"
#include "platform/machine.h"

// Descriptors 0-2 closed by the caller would go to the first files opened
// (the key-wake pipe, read as the console and the keys): hold them on
// /dev/null before anything opens a file.
static void HoldStandardStreams() {
  int fd;
  while ((fd = open("/dev/null", O_RDWR)) >= 0 && fd <= STDERR_FILENO) {
  }
  if (fd > STDERR_FILENO) close(fd);
}

int main(int argc, char** argv) {
  HoldStandardStreams();
  pc::start_trace();
  FindDefaultModule();
  pc::sdl::Options options;
  options.title = "Vandrel II";  // the window names the show
  return pc::sdl::run(argc, argv, VarnMain, options) & 0xFF;
}
