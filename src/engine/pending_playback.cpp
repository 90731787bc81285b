// Stand-ins for routines of other engine families that the playback code
// calls. This file goes when those families land.
#include <cstdint>
#include <cstring>

#include "engine/pacing.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/state.h"
#include "engine/tracks.h"
#include "engine/visibility.h"

void RunEvents() {}
