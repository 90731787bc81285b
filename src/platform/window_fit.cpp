// Where the window first opens.
#include <algorithm>

#include "platform/machine.h"

namespace pc::sdl {

Rect first_window(const Rect& usable, const Borders& frame) {
  const int room_w = usable.w - frame.left - frame.right, room_h = usable.h - frame.top - frame.bottom;
  const int k = std::max(1, std::min(room_w / 320, room_h / 240));
  Rect r{0, 0, 320 * k, 240 * k};
  // Centred in the room left by the frame; a window larger than the screen
  // keeps its title bar and left edge on it.
  r.x = usable.x + frame.left + std::max(0, (room_w - r.w) / 2);
  r.y = usable.y + frame.top + std::max(0, (room_h - r.h) / 2);
  return r;
}

}  // namespace pc::sdl
