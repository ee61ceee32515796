#include "pdf/palette.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace qb::pdf {
namespace {

// Open addressing over 24-bit colours; a slot holds the colour plus one
// (0: empty), twice the most colours kept so probes stay short.
class ColourTable {
 public:
  static constexpr size_t kMost = 256;

  // The colour's slot, added when new; -1 once more than kMost.
  int Find(uint32_t colour) {
    size_t at = Hash(colour);
    for (;; at = (at + 1) & (kSlots - 1)) {
      if (slots_[at] == colour + 1) return int(at);
      if (slots_[at] == 0) break;
    }
    if (count_ == kMost) return -1;
    ++count_;
    slots_[at] = colour + 1;
    return int(at);
  }
  uint32_t At(size_t slot) const { return slots_[slot]; }
  static constexpr size_t kSlots = 2 * kMost;

 private:
  static size_t Hash(uint32_t c) { return (c * 2654435761u) >> 23; }
  std::array<uint32_t, kSlots> slots_{};
  size_t count_ = 0;
};

}  // namespace

bool ReduceToPalette(LoadedImage& image) {
  if (image.color_space != ColorSpace::RGB || image.bits_per_component != 8 ||
      !image.filter.empty() || !image.decode.empty() ||
      !image.color_key.empty() || !image.data)
    return false;
  std::vector<uint8_t>* held = image.data->Bytes();
  const size_t pixels = size_t(image.width) * size_t(image.height);
  if (!held || pixels < kMinPalettePixels || held->size() != pixels * 3)
    return false;
  const uint8_t* rgb = held->data();

  // Runs of one colour are most of a screen: the last lookup is kept.
  ColourTable table;
  uint32_t last = 0xffffffff;
  int last_slot = -1;
  auto slot_of = [&](size_t i) {
    const uint32_t c = uint32_t(rgb[3 * i]) << 16 |
                       uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    if (c != last) {
      last = c;
      last_slot = table.Find(c);
    }
    return last_slot;
  };
  for (size_t i = 0; i < pixels; ++i)
    if (slot_of(i) < 0) return false;

  std::vector<uint32_t> colours;
  for (size_t s = 0; s < ColourTable::kSlots; ++s)
    if (table.At(s)) colours.push_back(table.At(s) - 1);
  std::sort(colours.begin(), colours.end());
  std::array<uint8_t, ColourTable::kSlots> index_of{};
  std::vector<uint8_t> palette(colours.size() * 3);
  for (size_t n = 0; n < colours.size(); ++n) {
    index_of[size_t(table.Find(colours[n]))] = uint8_t(n);
    palette[3 * n] = uint8_t(colours[n] >> 16);
    palette[3 * n + 1] = uint8_t(colours[n] >> 8);
    palette[3 * n + 2] = uint8_t(colours[n]);
  }

  // In place: index i is written where pixel i's bytes began or before.
  last = 0xffffffff;
  uint8_t* out = held->data();
  for (size_t i = 0; i < pixels; ++i) out[i] = index_of[size_t(slot_of(i))];
  held->resize(pixels);
  image.palette_base = ColorSpace::RGB;
  image.palette = std::move(palette);
  image.color_space = ColorSpace::Indexed;
  return true;
}

}  // namespace qb::pdf
