// Links the sound tests while the virtual PC has no machine of its own; the
// tests install FakeMachine in its place.
#include <cstdlib>

#include "platform/pc.h"

namespace pc {
bool headless() { return true; }
uint64_t retraces() { return 0; }
uint32_t refresh_millihertz() { return 70000; }
uint64_t retrace_ns(uint64_t) { return 0; }
void wait_retrace(uint64_t) { std::abort(); }
void trace(const char*) {}
int add_retrace_hook(std::function<void()>) { return -1; }
void remove_retrace_hook(int) {}
}  // namespace pc
