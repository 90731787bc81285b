#include "engine/tracks.h"

#include <cstring>

#include "engine/scene.h"
#include "engine/state.h"

namespace {

EngineState& S = QueltBSS;

// Served for a track whose stream or key lies outside the scene file.
constexpr float kZeroKey[12] = {};
const uint8_t* ZeroKey() { return reinterpret_cast<const uint8_t*>(kZeroKey); }

bool IsHold(const uint8_t* p) { return std::memcmp(p, "QLT!", 4) == 0; }

// The entry at the track's cursor when a whole one lies inside its stream.
const uint8_t* Entry(uint32_t track, uint32_t* size) {
  if (track >= 64 || !S.SceneStart) return nullptr;
  uint64_t at = S.TrackCursor[track], end = S.TrackEnd[track];
  if (at + 4 > end) return nullptr;
  const uint8_t* p = S.SceneStart + at;
  *size = IsHold(p) ? kHoldKeySize : kSceneKeySize;
  return at + *size <= end ? p : nullptr;
}

const uint8_t* Serve(uint32_t track, float* slot) {
  if (S.HalfRate) S.SavedKeySlot = slot;
  if (S.ChunkFlags & CHUNK_PACK) {
    if (S.HalfRate && S.TickParity == 1) {
      float next[12];
      LoadKey(PeekTrack(track), next);
      const float* saved = slot ? slot : kZeroKey;
      for (int i = 0; i < 12; ++i) S.MidKey[i] = (next[i] + saved[i]) * 0.5f;
      return reinterpret_cast<const uint8_t*>(S.MidKey);
    }
    return ReadTrack(track);
  }
  // Unpacked: the key of this frame, read in place.
  uint64_t key = (uint64_t{track} * S.AnimFrames + static_cast<uint32_t>(S.AnimFrame)) * kSceneKeySize;
  if (!S.SceneKeys || key + kSceneKeySize > static_cast<uint64_t>(S.SceneEnd - S.SceneKeys)) return ZeroKey();
  return S.SceneKeys + key;
}

}  // namespace

const uint8_t* ReadTrack(uint32_t track) {
  uint32_t size;
  const uint8_t* p = Entry(track, &size);
  if (!p) return ZeroKey();
  const uint8_t* key = p;
  bool advance = true;
  if (size == kHoldKeySize) {
    key = p + 8;
    if (S.HoldCount[track] == -1) {
      uint32_t n = LoadU32(p + 4);
      S.HoldCount[track] = n == 0 ? 1 : static_cast<int32_t>(n);  // a run of 0 serves once
    }
    S.HoldCount[track] = static_cast<int32_t>(static_cast<uint32_t>(S.HoldCount[track]) - 1);
    advance = S.HoldCount[track] == 0;
    if (advance) S.HoldCount[track] = -1;
  }
  // Past its last entry a stream keeps serving that entry.
  if (advance && S.TrackCursor[track] + size < S.TrackEnd[track]) S.TrackCursor[track] += size;
  if (S.HalfRate && S.SavedKeySlot) LoadKey(key, S.SavedKeySlot);
  return key;
}

const uint8_t* PeekTrack(uint32_t track) {
  uint32_t size;
  const uint8_t* p = Entry(track, &size);
  if (!p) return ZeroKey();
  return size == kHoldKeySize ? p + 8 : p;
}

const uint8_t* GetCameraTrack() { return Serve(S.CamTrack, S.SavedCameraKey); }
const uint8_t* GetAxesTrack() { return Serve(S.AxesTrack, S.SavedAxesKey); }
const uint8_t* GetMeshTrack(uint32_t track) {
  return Serve(track, track < 64 ? S.SavedTrackKeys[track] : nullptr);
}
