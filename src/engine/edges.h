// Edge scanning and the flat filler.
#pragma once

// Scan CurrentEntry's edges into LeftEdges/RightEdges: x only (4 bytes a line).
void ScanEdgesFlat();
// The same with 1/z, U/z and V/z carried along (EDGE_ENTRY lines).
void ScanEdgesMapped();
// Fill CurrentEntry in the colour of CurrentPage's low byte into DrawBuffer.
void FillFlat();
