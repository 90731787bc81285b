// The varn executable: the window, keys and audio of the SDL machine, with
// the program proper running on them. DOS kept the low eight bits of the
// status.
#include "host/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) { return pc::sdl::run(argc, argv, VarnMain) & 0xFF; }
