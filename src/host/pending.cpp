// Placeholders for what the show calls from other subsystems; each goes when
// the real one lands.
#include "bundle.h"
#include "host/vesa.h"
#include "intro/intro.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"

#define PENDING __attribute__((weak))

// The VESA mode search: no linear-frame-buffer mode yet.
PENDING intptr_t GetVESABuffer(int, int, int) { return -5; }

// The intro.
PENDING int InitPourrave() { return 0; }
PENDING int Effect0() { return 0; }

// The mesher.
PENDING float B_Rot;
PENDING MESH Blob_Mesh;
PENDING VECTOR Static_Vertex[kMaxBlobVertices];
PENDING VECTOR Static_Normals[kMaxBlobVertices];
PENDING POLY Static_Polys[kMaxBlobPolys];
PENDING void Init_Blobs() {}
PENDING void Advance_Blobs() {}

