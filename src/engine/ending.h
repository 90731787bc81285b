// The end pictures (command 20).
#pragma once

// Shows end picture FrameNumber / 70 and sets DAC colour 0 to red.
void RunEnding();
