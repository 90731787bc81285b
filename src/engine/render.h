// The frame routine: present the previous back buffer, step this tick's
// tracks, visibility and events, and draw the new frame into the back buffer.
// Part two's shorter path is taken while Part2Active is set.
#pragma once

void RenderFrame();
