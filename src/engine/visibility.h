// The visibility stream: per tick, a list of polygons leaving the visible set
// and a list entering it (u16 numbers, each list ended by 0xFFFF). PolyVisible
// holds the set, one byte per scene-wide polygon number.
#pragma once

// Apply the tick at VisibilityCursor and move the cursor to the next tick.
void StepVisibility();

// The part's stream from its first tick (1 or 2), nothing visible, no hold
// under way.
void ResetVisibility(int part);
