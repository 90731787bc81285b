// The SDL machine: a window, real keys, the real display's refresh.
#include <cstdio>

#include "platform/core.h"

namespace pc::sdl {

int run(int, char**, int (*)(int, char**), const Options&) {
  std::fprintf(stderr, "varn: the window is not built yet\n");
  return 255;
}

Screen presented() { return {}; }

}  // namespace pc::sdl
