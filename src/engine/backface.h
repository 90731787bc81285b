// Winding tests in front of the flat and blended fillers.
#pragma once

// True when CurrentEntry's first three corners wind the way the edge tables
// draw (edges running down the screen on the left).
bool FacesViewer();
// The metaball triangles: a triangle seen from behind gets its winding
// reversed (corners 1 and 2 exchanged in the entry) and is blended anyway.
void FillBlendedTwoSided();
// Flat fill of a polygon that faces the viewer; nothing otherwise.
void FillFlatCulled();
