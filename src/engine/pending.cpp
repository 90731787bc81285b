// Placeholders for routines of other engine families; each goes when the
// real one lands.
#include "engine/pending.h"

#include "engine/state.h"

#define PENDING __attribute__((weak))

PENDING void DrawBlob() {}
