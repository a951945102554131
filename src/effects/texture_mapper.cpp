#include "effects/texture_mapper.h"

#include <bit>
#include <cstddef>
#include <cstring>

// The coordinates are plain 32-bit 16.16 numbers stepped per pixel and per row, so
// every pixel gets exactly the texel of the formula whatever the area's size and
// the steps' signs, and tile and column order agree byte for byte.

namespace {

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}

inline void StoreWord(uint8_t* p, uint32_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  std::memcpy(p, &w, 4);
}

struct Replace {
  static constexpr bool kReadsDestination = false;
  static uint32_t Apply(uint32_t, uint32_t texels) { return texels; }
};
struct Add {
  static constexpr bool kReadsDestination = true;
  static uint32_t Apply(uint32_t d, uint32_t texels) { return d + texels; }
};
struct Or {
  static constexpr bool kReadsDestination = true;
  static uint32_t Apply(uint32_t d, uint32_t texels) { return d | texels; }
};
struct And {
  static constexpr bool kReadsDestination = true;
  static uint32_t Apply(uint32_t d, uint32_t texels) { return d & texels; }
};
struct Subtract {
  static constexpr bool kReadsDestination = true;
  static uint32_t Apply(uint32_t d, uint32_t texels) { return d - texels; }
};
struct Xor {
  static constexpr bool kReadsDestination = true;
  static uint32_t Apply(uint32_t d, uint32_t texels) { return d ^ texels; }
};

struct Mapping {
  const uint8_t* texture;
  uint32_t du, dv, eu, ev;
  ptrdiff_t pitch;
};

inline uint32_t Texel(const uint8_t* texture, uint32_t u, uint32_t v) {
  return texture[((v >> 8) & 0xFF00u) | ((u >> 16) & 0xFFu)];
}

// Four texels from (u, v) on, leftmost in the lowest byte; (u, v) moves on by four
// pixel steps.
inline uint32_t FourTexels(const Mapping& m, uint32_t& u, uint32_t& v) {
  uint32_t word = Texel(m.texture, u, v);
  word |= Texel(m.texture, u + m.du, v + m.dv) << 8;
  word |= Texel(m.texture, u + 2 * m.du, v + 2 * m.dv) << 16;
  word |= Texel(m.texture, u + 3 * m.du, v + 3 * m.dv) << 24;
  u += 4 * m.du;
  v += 4 * m.dv;
  return word;
}

template <class Combine>
inline void PutWord(uint8_t* d, uint32_t texels) {
  if constexpr (Combine::kReadsDestination) {
    StoreWord(d, Combine::Apply(LoadWord(d), texels));
  } else {
    StoreWord(d, texels);
  }
}

// Draws `rows` rows of 8 pixels, one below the other, from the coordinates (u, v)
// of the first row's left pixel. Texels are read just before the word they form is
// written, so a destination inside the texture sees the same reads as the tiles'
// or columns' order implies.
template <class Combine>
void AffineMapRows(const Mapping& m, uint8_t* d, uint32_t u, uint32_t v, int rows) {
  for (; rows > 0; --rows) {
    uint32_t pu = u;
    uint32_t pv = v;
    PutWord<Combine>(d, FourTexels(m, pu, pv));
    PutWord<Combine>(d + 4, FourTexels(m, pu, pv));
    u += m.eu;
    v += m.ev;
    d += m.pitch;
  }
}

template <class Combine>
void MapArea(const Mapping& m, uint8_t* destination, uint32_t u, uint32_t v, int blocksAcross,
             int blocksDown, int order) {
  const uint32_t blockU = 8 * m.du;  // one block to the right
  const uint32_t blockV = 8 * m.dv;
  const ptrdiff_t blockRows = 8 * m.pitch;
  if (order == 0) {
    for (int by = 0; by < blocksDown; ++by) {
      uint32_t tu = u;
      uint32_t tv = v;
      uint8_t* d = destination;
      for (int bx = 0; bx < blocksAcross; ++bx) {
        AffineMapRows<Combine>(m, d, tu, tv, 8);
        tu += blockU;
        tv += blockV;
        d += 8;
      }
      u += 8 * m.eu;
      v += 8 * m.ev;
      destination += blockRows;
    }
  } else {
    for (int bx = 0; bx < blocksAcross; ++bx) {
      AffineMapRows<Combine>(m, destination, u, v, 8 * blocksDown);
      u += blockU;
      v += blockV;
      destination += 8;
    }
  }
}

}  // namespace

void AffineMapArea(uint8_t* destination, const uint8_t* texture, int32_t uStart, int32_t vStart,
                   int32_t du, int32_t dv, int32_t eu, int32_t ev, int blocksAcross,
                   int blocksDown, int destinationPitch, uint8_t combineCode, int order) {
  // A block count of 0 would make a counted loop run 2^32 times; an empty area
  // simply draws nothing.
  if (blocksAcross <= 0 || blocksDown <= 0) return;
  const Mapping m{texture,
                  static_cast<uint32_t>(du),
                  static_cast<uint32_t>(dv),
                  static_cast<uint32_t>(eu),
                  static_cast<uint32_t>(ev),
                  destinationPitch};
  const auto u = static_cast<uint32_t>(uStart);
  const auto v = static_cast<uint32_t>(vStart);
  switch (combineCode) {
    case kCombineReplace:
      return MapArea<Replace>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineAdd:
      return MapArea<Add>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineOr:
      return MapArea<Or>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineAnd:
      return MapArea<And>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineSubtract:
      return MapArea<Subtract>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineXor:
      return MapArea<Xor>(m, destination, u, v, blocksAcross, blocksDown, order);
    default:
      // Any other code would have run whatever instruction it names; drawing
      // nothing leaves the caller's buffer intact.
      return;
  }
}
