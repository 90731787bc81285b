/*
 * Checks ParseScene and FindChunk against scene files that Build assembles from a SceneSpec,
 * reading the results back from the shared EngineState through the alias S. Most tests build
 * bytes, hand them to UseScene, call ParseScene and compare the pointers and counts it wrote
 * against the offsets Build recorded in the spec. The ChunkFlags bits show how far a parse got
 * before it returned. The damaged-file test then runs the track loaders and StepVisibility over
 * the parsed state, so that sanitizers catch any read outside the file. The built-in scene test
 * clears S and sets SceneStart and SceneEnd itself instead of calling UseScene.
 */
#include "engine/scene.h"

#include <gtest/gtest.h>

#include <random>

#include "bundle.h"
#include "engine/state.h"
#include "engine/tracks.h"
#include "engine/visibility.h"
#include "playback_support.h"

using namespace playback_test;

namespace {

// ParseScene writes into QueltBSS, so every expectation reads its results through this alias.
EngineState& S = QueltBSS;

// Four key streams that the tests share; a parse of this spec must give AnimFrames 4, TrackCount
// 4, and a TrackCursor equal to each stream's offset.
SceneSpec PackedSpec() {
  SceneSpec s;
  s.streams = {
      {{Key(0)}, {Key(20)}, {Key(40)}, {Key(60)}},
      {{Key(100)}, {Key(120)}, {Key(140)}, {Key(160)}},
      {{Key(200), 4}},
      {{Key(300)}, {Key(320), 3}},
  };
  return s;
}

TEST(ParseScene, FillsEveryValueInPlace) {
  SceneSpec spec = PackedSpec();
  Bytes f = Build(spec);
  UseScene(f);
  ParseScene();
  uint8_t* file = f.b.data();
  // 0x1FB is 0x1FF with only the 0x4 bit clear; the LITE case below adds 0x4 while clearing 0x20.
  EXPECT_EQ(S.ChunkFlags, 0x1FBu);  // all but LITE
  EXPECT_EQ(S.AxesTrack, 1u);
  EXPECT_EQ(S.CamTrack, 0u);
  EXPECT_EQ(S.ObjectCount, 2u);
  EXPECT_EQ(S.SceneVertices, file + spec.vertices_at);
  EXPECT_EQ(S.ScenePolys, file + spec.polys_at);
  EXPECT_EQ(S.SceneCorners, file + spec.corners_at);
  EXPECT_EQ(S.ScenePolyCount, 3u);
  const MESH_ENTRY& a = S.MeshTable[0];
  const MESH_ENTRY& b = S.MeshTable[1];
  EXPECT_EQ(a.Vertices, file + spec.vertices_at);
  EXPECT_EQ(a.VertexCount, 4u);
  EXPECT_EQ(a.Polys, file + spec.polys_at);
  EXPECT_EQ(a.PolyCount, 2u);
  EXPECT_EQ(a.Corners, file + spec.corners_at);
  EXPECT_EQ(a.CornerCount, 7u);
  // Vertices take 12 bytes, polys 28 and corners 24, so the second mesh starts 4*12, 2*28 and 7*24
  // bytes past the first.
  EXPECT_EQ(b.Vertices, file + spec.vertices_at + 4 * 12);
  EXPECT_EQ(b.Polys, file + spec.polys_at + 2 * 28);
  EXPECT_EQ(b.Corners, file + spec.corners_at + 7 * 24);
  EXPECT_EQ(b.CornerCount, 3u);
  EXPECT_EQ(S.AnimFrames, 4u);
  EXPECT_EQ(S.TrackCount, 4u);
  EXPECT_EQ(S.ObjectTracks[0], 2u);
  EXPECT_EQ(S.ObjectTracks[1], 3u);
  EXPECT_EQ(S.ObjectTracks[2], 0u);
  // In packed form the offset table begins 12 bytes into the ANIM chunk.
  EXPECT_EQ(S.PackOffsets, file + spec.anim_at + 12);
  EXPECT_EQ(S.SceneKeys, file + spec.stream_at[0]);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(S.TrackCursor[n], spec.stream_at[n]) << n;
  // Only as many cursors as tracks are set; the fifth stays zero.
  EXPECT_EQ(S.TrackCursor[4], 0u);
}

TEST(ParseScene, UnpackedAnimation) {
  SceneSpec spec;
  spec.packed = false;
  spec.kinds = {TRACK_OBJECT, TRACK_CAMERA, TRACK_AXES, 0x0101, TRACK_OBJECT};
  Bytes f = Build(spec);
  UseScene(f);
  ParseScene();
  // Unlike the packed case, the 0x100 bit is missing here, so that bit follows the packed
  // animation form.
  EXPECT_EQ(S.ChunkFlags, 0xFBu);
  EXPECT_EQ(S.PackOffsets, nullptr);
  EXPECT_EQ(S.TrackCount, 5u);
  // The kind's low byte decides: 0x0101 is an object track.
  EXPECT_EQ(S.ObjectTracks[0], 0u);
  EXPECT_EQ(S.ObjectTracks[1], 3u);
  EXPECT_EQ(S.ObjectTracks[2], 4u);
  // Unpacked keys follow a 16-byte header and one 16-byte entry per track: with five tracks, 96
  // bytes past ANIM.
  EXPECT_EQ(S.SceneKeys, f.b.data() + spec.anim_at + 16 + 16 * 5);
}

// Every early return leaves what follows it unset.
TEST(ParseScene, EarlyReturns) {
  // Each case holds the expected flags and object count, plus which stages (cameras, meshes,
  // animation) should have run.
  struct Case {
    const char* name;
    void (*change)(SceneSpec&);
    uint32_t flags, object_count;
    bool cameras, meshes, animation;
  };
  // Each case alters one field. Two cameras stop the parse at 0x3, and 65 objects keep the count
  // but leave the meshes unset.
  const Case cases[] = {
      {"format bit 0", [](SceneSpec& s) { s.format0 = 0x01; }, 0x1, 0, false, false, false},
      {"version 0x14", [](SceneSpec& s) { s.version = 0x14; }, 0x1, 0, false, false, false},
      {"two cameras", [](SceneSpec& s) { s.camera_count = 2; }, 0x3, 0, false, false, false},
      {"65 objects", [](SceneSpec& s) { s.object_count_override = 65; }, 0x1B, 65, true, false, false},
      {"no ANIM", [](SceneSpec& s) { s.anim = false; }, 0x7B, 2, true, true, false},
      {"no CAMS", [](SceneSpec& s) { s.cams = false; }, 0x1F9, 2, false, true, true},
      {"no camera", [](SceneSpec& s) { s.camera_count = 0; }, 0x1FB, 2, false, true, true},
      {"LITE, no HIDE", [](SceneSpec& s) { s.lite = true, s.hide = false; }, 0x1DF, 2, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneSpec spec = PackedSpec();
    // Nonzero track numbers, so a case that skips the camera stage shows up as zeros.
    spec.axes_track = 7, spec.cam_track = 9;
    c.change(spec);
    Bytes f = Build(spec);
    UseScene(f);
    ParseScene();
    EXPECT_EQ(S.ChunkFlags, c.flags);
    EXPECT_EQ(S.ObjectCount, c.object_count);
    EXPECT_EQ(S.AxesTrack, c.cameras ? 7u : 0u);
    EXPECT_EQ(S.CamTrack, c.cameras ? 9u : 0u);
    EXPECT_EQ(S.MeshTable[0].Vertices != nullptr, c.meshes);
    EXPECT_EQ(S.SceneVertices != nullptr, c.meshes);
    EXPECT_EQ(S.ScenePolyCount, c.meshes ? 3u : 0u);
    EXPECT_EQ(S.TrackCount, c.animation ? 4u : 0u);
    EXPECT_EQ(S.TrackCursor[0] != 0, c.animation);
  }
}

// Not a scene file at all: nothing is parsed.
TEST(ParseScene, RefusesAFileThatIsNoScene) {
  SceneSpec spec = PackedSpec();
  Bytes f = Build(spec);
  // Spoiling the leading PLAY tag must stop the parse before any flag is set.
  f.b[0] = 'p';
  UseScene(f);
  ParseScene();
  EXPECT_EQ(S.ChunkFlags, 0u);
  EXPECT_EQ(S.ObjectCount, 0u);

  // A file that holds only the tag and a zero word also sets no flags.
  Bytes tiny;
  tiny.tag("PLAY");
  tiny.u32(0);
  UseScene(tiny);
  ParseScene();
  EXPECT_EQ(S.ChunkFlags, 0u);
}

// A file cut short inside its chunks ends the parse where the cut is; nothing
// is read past the end (the sanitizers watch).
TEST(ParseScene, TruncatedFileStopsThere) {
  SceneSpec spec = PackedSpec();
  Bytes whole = Build(spec);
  // The cuts fall inside MSH2, inside the vertex data, and in the ANIM header and keys; MSH2 is
  // always flagged, but no track is counted.
  for (size_t cut : {spec.msh2_at + 10, spec.msh2_at + 30, spec.vertices_at + 5, spec.anim_at + 6,
                     spec.anim_at + 14, spec.anim_at + 30}) {
    SCOPED_TRACE(cut);
    Bytes f;
    f.b.assign(whole.b.begin(), whole.b.begin() + cut);
    UseScene(f);
    ParseScene();
    EXPECT_EQ(S.TrackCount, 0u);
    EXPECT_EQ(S.ChunkFlags & CHUNK_MSH2, CHUNK_MSH2);
  }
}

// A pad of 2 puts MSH2 at an offset of 2 mod 4, so only the byte-by-byte pass can find it.
TEST(FindChunk, BytePassFindsAnUnalignedChunk) {
  SceneSpec spec = PackedSpec();
  spec.msh2_pad = 2;
  Bytes f = Build(spec);
  ASSERT_EQ(spec.msh2_at % 4, 2u);
  UseScene(f);
  EXPECT_EQ(FindChunk("MSH2"), f.b.data() + spec.msh2_at);
  ParseScene();
  EXPECT_EQ(S.ObjectCount, 2u);
  EXPECT_EQ(S.MeshTable[1].Polys, f.b.data() + spec.polys_at + 56);
}

TEST(FindChunk, FirstMatchOfTheAlignedPassWins) {
  SceneSpec spec = PackedSpec();
  Bytes f = Build(spec);
  UseScene(f);
  // A tag planted in a material name on the 4-byte grid, before the chunk.
  size_t name = 28 + 12;
  // Offset 40 lies on the 4-byte grid, which is where the aligned pass looks.
  ASSERT_EQ(name % 4, 0u);
  std::memcpy(&f.b[name], "ANIM", 4);
  EXPECT_EQ(FindChunk("ANIM"), f.b.data() + name);
  // Off the grid, the planted tag loses to an aligned chunk further on...
  std::memcpy(&f.b[name], "stone", 5);
  std::memcpy(&f.b[name + 1], "ANIM", 4);
  ASSERT_EQ(spec.anim_at % 4, 0u);
  EXPECT_EQ(FindChunk("ANIM"), f.b.data() + spec.anim_at);
  // ...but wins over an unaligned one, since the byte pass starts at the top.
  SceneSpec odd = PackedSpec();
  odd.msh2_pad = 1;
  Bytes g = Build(odd);
  std::memcpy(&g.b[name + 1], "ANIM", 4);
  UseScene(g);
  ASSERT_NE(odd.anim_at % 4, 0u);
  EXPECT_EQ(FindChunk("ANIM"), g.b.data() + name + 1);
}

TEST(FindChunk, TagMustLieWhollyInsideTheFile) {
  Bytes f;
  f.tag("PLAY");
  f.u32(0);
  f.tag("MSH");  // three bytes of the tag, then the end
  // Dropping the last byte leaves only three bytes of the tag in the file.
  f.b.pop_back();
  UseScene(f);
  EXPECT_EQ(FindChunk("MSH2"), nullptr);
  EXPECT_EQ(FindChunk("PLAY"), f.b.data());
  f.b.push_back('2');
  UseScene(f);
  // MSH2 sits after the 4-byte PLAY tag and the 4-byte zero word.
  EXPECT_EQ(FindChunk("MSH2"), f.b.data() + 8);
}

// Damaged files: whatever the bytes, the parse and the reads that follow it
// stay inside the file (the sanitizers watch).
TEST(ParseScene, DamagedFilesStayInside) {
  for (bool packed : {true, false}) {
    SceneSpec spec = PackedSpec();
    spec.packed = packed;
    const Bytes whole = Build(spec);
    // Fixed seeds make the 3000 rounds repeatable.
    std::mt19937 rng(packed ? 1 : 2);
    for (int round = 0; round < 3000; ++round) {
      Bytes f = whole;
      // Every third round also truncates the file to a random shorter length.
      if (round % 3 == 0) f.b.resize(rng() % f.b.size());
      for (int k = 0, n = 1 + rng() % 8; k < n && !f.b.empty(); ++k) {
        size_t at = rng() % f.b.size();
        // A quarter of the writes use 0xFF, which pushes counts and offsets toward their largest
        // values.
        f.b[at] = static_cast<uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
      }
      std::vector<uint8_t> copy = f.b;
      UseScene(f);
      ParseScene();
      for (int32_t& h : S.HoldCount) h = -1;
      S.VisibilityCursor = copy.data();
      S.VisibilityEnd = copy.data() + copy.size();
      for (int tick = 0; tick < 6; ++tick) {
        // Six ticks cover HalfRate on and off, both parities, and frames 0 to 5.
        S.HalfRate = tick < 3;
        S.TickParity = tick & 1;
        S.AnimFrame = tick;
        float key[12];
        LoadKey(GetCameraTrack(), key);
        LoadKey(GetAxesTrack(), key);
        // The loop is capped at 64, so a damaged ObjectCount cannot index past the object tables.
        for (uint32_t i = 0; i < (S.ObjectCount < 64 ? S.ObjectCount : 64); ++i)
          LoadKey(GetMeshTrack(S.ObjectTracks[i]), key);
        StepVisibility();
      }
      for (uint32_t i = 0; i < (S.ObjectCount < 64 ? S.ObjectCount : 64); ++i) {
        const MESH_ENTRY& m = S.MeshTable[i];
        // Entries after the first one with no vertices are not checked.
        if (!m.Vertices) break;
        // Each mesh's arrays, at 12, 28 and 24 bytes per item, must end at or before SceneEnd.
        EXPECT_LE(m.Vertices + 12 * m.VertexCount, S.SceneEnd);
        EXPECT_LE(m.Polys + 28 * m.PolyCount, S.SceneEnd);
        EXPECT_LE(m.Corners + 24 * m.CornerCount, S.SceneEnd);
      }
    }
  }
}

// The built-in scenes, once the bundle is linked in.
TEST(ParseScene, BuiltInScenes) {
  Asset one = FindAsset("SceneFile1"), two = FindAsset("SceneFile2");
  if (!HaveBuiltInScenes()) GTEST_SKIP() << "no built-in scenes in this build";
  struct Case {
    Asset scene;
    uint32_t flags, objects, vertices, polys, corners, tracks, frames, axes, cam;
    std::vector<uint32_t> first_tracks;
  };
  const Case cases[] = {
      {one, 0x1FB, 41, 4620, 5293, 18104, 43, 9651, 4, 3, {0, 1, 2, 5, 6, 7}},
      {two, 0x1DB, 5, 621, 693, 2414, 7, 3001, 1, 0, {2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    // Zeroing S first makes every field that ParseScene does not write read as zero.
    std::memset(&S, 0, sizeof S);
    S.SceneStart = c.scene.data;
    S.SceneEnd = c.scene.data + c.scene.size;
    ParseScene();
    EXPECT_EQ(S.ChunkFlags, c.flags);
    EXPECT_EQ(S.ObjectCount, c.objects);
    uint32_t v = 0, p = 0, k = 0;
    for (uint32_t i = 0; i < S.ObjectCount; ++i)
      v += S.MeshTable[i].VertexCount, p += S.MeshTable[i].PolyCount, k += S.MeshTable[i].CornerCount;
    EXPECT_EQ(v, c.vertices);
    EXPECT_EQ(p, c.polys);
    EXPECT_EQ(S.ScenePolyCount, c.polys);
    EXPECT_EQ(k, c.corners);
    EXPECT_EQ(S.TrackCount, c.tracks);
    EXPECT_EQ(S.AnimFrames, c.frames);
    EXPECT_EQ(S.AxesTrack, c.axes);
    EXPECT_EQ(S.CamTrack, c.cam);
    for (size_t i = 0; i < c.first_tracks.size(); ++i) EXPECT_EQ(S.ObjectTracks[i], c.first_tracks[i]);
    // In both scenes the last object takes the last track.
    EXPECT_EQ(S.ObjectTracks[c.objects - 1], c.tracks - 1);
  }
  // Scene one's first and last objects.
  std::memset(&S, 0, sizeof S);
  S.SceneStart = one.data;
  S.SceneEnd = one.data + one.size;
  ParseScene();
  EXPECT_EQ(S.MeshTable[0].Vertices, S.SceneVertices);
  EXPECT_EQ(S.MeshTable[0].Polys, S.ScenePolys);
  EXPECT_EQ(S.MeshTable[0].Corners, S.SceneCorners);
  EXPECT_EQ(S.MeshTable[0].VertexCount, 1886u);
  EXPECT_EQ(S.MeshTable[0].PolyCount, 2044u);
  EXPECT_EQ(S.MeshTable[0].CornerCount, 7026u);
  // The last object's arrays start after all earlier items: 4530 + 90 = 4620 vertices, 5248 + 45 =
  // 5293 polys, 17924 + 180 = 18104 corners, which match the totals above.
  EXPECT_EQ(S.MeshTable[40].Vertices, S.SceneVertices + 12 * 4530);
  EXPECT_EQ(S.MeshTable[40].Polys, S.ScenePolys + 28 * 5248);
  EXPECT_EQ(S.MeshTable[40].Corners, S.SceneCorners + 24 * 17924);
  EXPECT_EQ(S.MeshTable[40].VertexCount, 90u);
  EXPECT_EQ(S.MeshTable[40].PolyCount, 45u);
  EXPECT_EQ(S.MeshTable[40].CornerCount, 180u);
  EXPECT_EQ(S.TrackCursor[0], 645354u);
}

}  // namespace
