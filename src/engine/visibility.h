// The visibility stream: per tick, a list of polygons leaving the visible set
// and a list entering it (u16 numbers, each list ended by 0xFFFF). PolyVisible
// holds the set, one byte per scene-wide polygon number.
#pragma once

// Apply the tick at VisibilityCursor and move the cursor to the next tick.
void StepVisibility();
