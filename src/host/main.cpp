// The varn executable: starts the machine (window, keys, audio), then runs the
// program proper and ends with its status, as DOS kept its low eight bits.
#include "host/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  pc::StartMachine(argc, argv);
  return pc::Shutdown(VarnMain(argc, argv) & 0xFF);
}
