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

// Four 32-bit lanes (GCC/Clang vector extension: SIMD registers where the target
// has them, plain integers where it does not).
typedef uint32_t Lanes __attribute__((vector_size(16)));

struct Mapping {
  Mapping(const uint8_t* texture, uint32_t du, uint32_t dv, uint32_t eu, uint32_t ev, ptrdiff_t pitch)
      : texture(texture), du(du), dv(dv), eu(eu), ev(ev), pitch(pitch) {
    const Lanes steps = {0, 1, 2, 3};
    uLanes0 = steps * du;
    uLanes1 = (steps + 4) * du;
    vLanes0 = steps * dv;
    vLanes1 = (steps + 4) * dv;
  }

  const uint8_t* texture;
  // Pixels 0-3 and 4-7 of a row relative to its first pixel.
  Lanes uLanes0, uLanes1, vLanes0, vLanes1;
  uint32_t du, dv;  // one pixel right
  uint32_t eu, ev;  // one row down
  ptrdiff_t pitch;
};

// Texel offsets (V's integer byte * 256 + U's integer byte) of four pixels.
inline Lanes TexelOffsets(Lanes u, Lanes v) { return ((u >> 16) & 0xFF) | ((v >> 8) & 0xFF00); }

// The four texels at the given offsets, leftmost in the lowest byte.
inline uint32_t FourTexels(const uint8_t* t, Lanes at) {
  return uint32_t{t[at[0]]} | uint32_t{t[at[1]]} << 8 | uint32_t{t[at[2]]} << 16 | uint32_t{t[at[3]]} << 24;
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
// of the first row's left pixel. The eight coordinate pairs of a row move down by
// (eu, ev) per row in four vectors; only the texel loads are done one by one.
// Texels are read just before the word they form is written, so a destination
// inside the texture sees the reads that the tile or column order implies.
template <class Combine>
void AffineMapRows(const Mapping& m, uint8_t* d, uint32_t u, uint32_t v, int rows) {
  Lanes u0 = u + m.uLanes0;
  Lanes u1 = u + m.uLanes1;
  Lanes v0 = v + m.vLanes0;
  Lanes v1 = v + m.vLanes1;
  for (; rows > 0; --rows) {
    PutWord<Combine>(d, FourTexels(m.texture, TexelOffsets(u0, v0)));
    PutWord<Combine>(d + 4, FourTexels(m.texture, TexelOffsets(u1, v1)));
    u0 += m.eu;
    u1 += m.eu;
    v0 += m.ev;
    v1 += m.ev;
    d += m.pitch;
  }
}

template <class Combine>
void MapArea(const Mapping& m, uint8_t* destination, uint32_t u, uint32_t v, int blocksAcross, int blocksDown,
             int order) {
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

void AffineMapArea(uint8_t* destination, const uint8_t* texture, int32_t uStart, int32_t vStart, int32_t du,
                   int32_t dv, int32_t eu, int32_t ev, int blocksAcross, int blocksDown, int destinationPitch,
                   uint8_t combineCode, int order) {
  // A block count of 0 would make a counted loop run 2^32 times; an empty area
  // simply draws nothing.
  if (blocksAcross <= 0 || blocksDown <= 0) return;
  const Mapping m(texture, static_cast<uint32_t>(du), static_cast<uint32_t>(dv), static_cast<uint32_t>(eu),
                  static_cast<uint32_t>(ev), destinationPitch);
  const auto u = static_cast<uint32_t>(uStart);
  const auto v = static_cast<uint32_t>(vStart);
  switch (combineCode) {
    case kCombineReplace: return MapArea<Replace>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineAdd: return MapArea<Add>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineOr: return MapArea<Or>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineAnd: return MapArea<And>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineSubtract: return MapArea<Subtract>(m, destination, u, v, blocksAcross, blocksDown, order);
    case kCombineXor: return MapArea<Xor>(m, destination, u, v, blocksAcross, blocksDown, order);
    default:
      // Any other code would have run whatever instruction it names; drawing
      // nothing leaves the caller's buffer intact.
      return;
  }
}
