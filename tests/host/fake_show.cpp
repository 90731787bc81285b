/*
 * Records every Start command with a copy of the mailbox and the clock, runs an optional test
 * hook, then acts as a small engine. Run commands set animFrame from that part's frame function,
 * CMD_SYNC writes animFrame back into the mailbox, and init and unknown commands are logged. The
 * blob, intro and VESA functions log their calls and answer from Show S.
 */
#include "tests/host/fake_show.h"

#include <string>

#include "engine/entry.h"
#include "intro/intro.h"
#include "metaballs/blobs.h"
#include "metaballs/mesh.h"
#include "tests/host/fake_machine.h"

namespace fake {
Show S;
void ResetShow() { S = Show{}; }
}  // namespace fake

using fake::M;
using fake::S;

void Start(int32_t command, VARN_INFOS* mailbox) {
  S.commands.push_back(command);
  // The copy is taken before the hook and the switch, so it holds what the host passed in.
  S.mailboxes.push_back(*mailbox);
  S.retraces.push_back(M.retrace);
  if (S.onStart) S.onStart(command);
  switch (command) {
    case CMD_RUN_PART1:
      S.animFrame = S.part1Frame(mailbox->FrameNumber);
      break;
    case CMD_RUN_PART2:
      S.animFrame = S.part2Frame(mailbox->FrameNumber);
      break;
    case CMD_SYNC:
      mailbox->Frame = S.animFrame;
      break;
    case CMD_RUN_ENDING:
      break;
    case CMD_INIT_PART1:
    case CMD_INIT_PART2:
      // Resets the frame, then logs like every other command without its own case.
      S.animFrame = 0;
      [[fallthrough]];
    default:
      M.log.push_back("Start " + std::to_string(command));
  }
}

int InitPourrave() {
  M.log.push_back("InitPourrave");
  // A fixed result that tests can look for.
  return 7;
}
int Effect0() {
  M.log.push_back("Effect0");
  if (S.intro) S.intro();
  return 0;
}

float B_Rot;
MESH Blob_Mesh;
VECTOR Static_Vertex[kMaxBlobVertices];
VECTOR Static_Normals[kMaxBlobVertices];
POLY Static_Polys[kMaxBlobPolys];
void Init_Blobs() {
  M.log.push_back("Init_Blobs");
  B_Rot = 5.0f;
}
void Advance_Blobs() {
  extern VARN_INFOS MailToASM;
  S.blobPasses.push_back(MailToASM.Frame);
  S.blobTimes.push_back(B_Rot);
  Blob_Mesh.Nb_Vtx = S.blobVertices;
  Blob_Mesh.Nb_Polys = S.blobPolys;
}

intptr_t GetVESABuffer(int width, int height, int bits) {
  M.log.push_back("GetVESABuffer " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(bits));
  // A nonzero vesaResult overrides the default, the address of S.block.
  if (S.vesaResult) return S.vesaResult;
  return reinterpret_cast<intptr_t>(&S.block);
}
