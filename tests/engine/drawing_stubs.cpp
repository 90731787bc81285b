// Stand-ins used only while the tree has no virtual PC or engine entry yet:
// the port calls and the state area that the drawing tests link against.
#include <cstdint>

#include "engine/state.h"
#include "platform/pc.h"

#ifdef VARN_STUB_PLATFORM
namespace pc {
uint8_t inp(uint16_t) { return 0; }
void outp(uint16_t, uint8_t) {}
}  // namespace pc
#endif

#ifdef VARN_STUB_STATE
EngineState QueltBSS;
void WipeState() { QueltBSS = EngineState{}; }
#endif
