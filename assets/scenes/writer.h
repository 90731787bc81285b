// Scene file writer, packed animation streams, visibility stream encoding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model.h"

namespace scenes {

// Bytes one track's packed stream takes (plain keys 48, holds 56).
size_t PackedSize(const std::vector<Key>& keys);
void PackStream(const std::vector<Key>& keys, std::vector<uint8_t>* out);

// Key sequence of `frames` frames that packs into exactly `bytes` bytes, or an
// empty vector when none exists. The object rests at `a` and `b` in turn and
// travels between them (a lift that rises and falls).
std::vector<Key> KeysForSize(size_t bytes, int frames, const Key& a, const Key& b);

// The whole scene file.
std::vector<uint8_t> WriteSceneFile(const Scene& s);

// Positions of each of the nine chunk tags that the chunk search would meet
// before or instead of its chunk; empty when the file keeps the tag rule.
std::vector<std::string> TagRuleViolations(const std::vector<uint8_t>& file);

// Visibility stream of the given per-tick visible sets (sorted polygon numbers).
std::vector<uint8_t> EncodeVisibility(const std::vector<std::vector<int>>& sets);

}  // namespace scenes
