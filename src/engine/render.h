// The frame routine: present the previous back buffer, step this tick's
// tracks, visibility and events, and draw the new frame into the back buffer.
// Part two's shorter path is taken while Part2Active is set. Command 1 asks
// for part one's prologue first (the animated texture's step and the texture
// scroll), command 19 does not.
#pragma once

void RenderFrame(bool partOnePrologue);
