/*
 * Checks that a module file's structure fits inside its bytes, returning kOk or one of the kit's
 * error numbers. ClassifyModule picks the format from the header, and CheckModule wraps the data
 * in Bytes and dispatches to that format's checker. Each checker walks the headers and declared
 * sizes in file order, and every read goes through Bytes' range checks. A file cut short gives
 * kUnexpectedEof; values outside the accepted limits give kInvalidModule, kInvalidPatternData or
 * kInvalidInstrument.
 */
#include "kit/module_check.h"

#include <algorithm>
#include <cstring>

#include "kit/errors.h"

namespace kit {
namespace {

// Bounds-checked little/big-endian reads over the file.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  // Compares offset first so that size_ - offset cannot wrap. Reads past the end give 0 (U8), so
  // every multi-byte read is defined, and callers check Has before trusting a value.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint8_t U8(uint64_t o) const { return Has(o, 1) ? data_[o] : 0; }
  uint16_t U16(uint64_t o) const { return static_cast<uint16_t>(U8(o) | U8(o + 1) << 8); }
  uint16_t U16Be(uint64_t o) const { return static_cast<uint16_t>(U8(o) << 8 | U8(o + 1)); }
  uint32_t U32(uint64_t o) const { return U16(o) | static_cast<uint32_t>(U16(o + 2)) << 16; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Packed pattern data: a byte with bit 7 set says which of note, instrument,
// volume, effect and parameter follow; otherwise the five bytes come in full.
bool XmPatternDataFits(const Bytes& f, uint64_t pos, uint64_t end, uint32_t cells) {
  for (uint32_t i = 0; i < cells; ++i) {
    if (pos >= end) return false;
    uint8_t b = f.U8(pos);
    uint64_t length = 5;
    // Example: 0x83 has bits 0 and 1 set, so the cell takes 1 + 2 = 3 bytes; 0x80 alone is a
    // 1-byte empty cell.
    if (b & 0x80) {
      length = 1;
      for (int bit = 0; bit < 5; ++bit) length += (b >> bit) & 1;
    }
    if (length > end - pos) return false;
    pos += length;
  }
  // Bytes left over after the last cell are ignored, as the tracker does.
  return true;
}

int CheckXm(const Bytes& f) {
  if (!f.Has(0, 80)) return kUnexpectedEof;
  // Older layouts (before 1.04) keep patterns and samples elsewhere; only the
  // format every tracker writes today is taken.
  if (f.U16(58) != 0x0104) return kInvalidModule;
  const uint32_t headerSize = f.U32(60);
  const uint16_t songLength = f.U16(64);
  const uint16_t channels = f.U16(68);
  const uint16_t patterns = f.U16(70);
  const uint16_t instruments = f.U16(72);
  // The header size counts from its own field: sizes, flags, tempo, then the orders.
  if (headerSize < 20u + songLength) return kInvalidModule;
  if (songLength == 0 || songLength > 256) return kInvalidModule;
  if (channels == 0 || channels > 32 || patterns > 256 || instruments > 128) return kInvalidModule;
  if (!f.Has(60, headerSize)) return kUnexpectedEof;
  uint64_t pos = 60 + static_cast<uint64_t>(headerSize);

  for (int p = 0; p < patterns; ++p) {
    if (!f.Has(pos, 9)) return kUnexpectedEof;
    const uint32_t length = f.U32(pos);
    if (length < 9) return kInvalidPatternData;
    if (!f.Has(pos, length)) return kUnexpectedEof;
    const uint8_t packing = f.U8(pos + 4);
    const uint16_t rows = f.U16(pos + 5);
    const uint16_t packedSize = f.U16(pos + 7);
    if (packing != 0 || rows == 0 || rows > 256) return kInvalidPatternData;
    pos += length;
    if (!f.Has(pos, packedSize)) return kUnexpectedEof;
    // A packed size of 0 is taken as an empty pattern and is not walked. Otherwise every one of
    // the rows × channels cells must fit; for example, 64 rows of 8 channels make 512 cells.
    if (packedSize > 0 && !XmPatternDataFits(f, pos, pos + packedSize, uint32_t{rows} * channels))
      return kInvalidPatternData;
    pos += packedSize;
  }

  for (int i = 0; i < instruments; ++i) {
    if (!f.Has(pos, 29)) return kUnexpectedEof;
    const uint32_t size = f.U32(pos);
    const uint16_t samples = f.U16(pos + 27);
    if (size < 29 || samples > 16) return kInvalidInstrument;
    if (!f.Has(pos, size)) return kUnexpectedEof;
    if (samples == 0) {
      pos += size;
      continue;
    }
    if (size < 33) return kInvalidInstrument;
    const uint32_t sampleHeaderSize = f.U32(pos + 29);
    if (sampleHeaderSize < 40) return kInvalidInstrument;  // as FastTracker 2 writes them
    pos += size;
    uint64_t dataBytes = 0;
    for (int s = 0; s < samples; ++s) {
      if (!f.Has(pos, sampleHeaderSize)) return kUnexpectedEof;
      // All sample headers of an instrument come before its sample data, so the lengths are summed
      // and the data is checked as one block.
      dataBytes += f.U32(pos);  // length in bytes, 8- or 16-bit alike
      pos += sampleHeaderSize;
    }
    if (!f.Has(pos, dataBytes)) return kUnexpectedEof;
    pos += dataBytes;
  }
  return kOk;
}

int CheckS3m(const Bytes& f) {
  if (!f.Has(0, 96)) return kUnexpectedEof;
  const uint16_t orders = f.U16(32), instruments = f.U16(34), patterns = f.U16(36);
  if (orders > 256 || instruments > 255 || patterns > 256) return kInvalidModule;
  const uint64_t pointers = 96 + static_cast<uint64_t>(orders);
  if (!f.Has(pointers, 2ull * instruments + 2ull * patterns)) return kUnexpectedEof;
  for (int i = 0; i < instruments; ++i) {
    const uint64_t at = uint64_t{f.U16(pointers + 2 * i)} * 16;
    if (at == 0) continue;
    if (!f.Has(at, 80)) return kUnexpectedEof;
    if (f.U8(at) != 1) continue;  // only sampled instruments carry data
    // The data pointer is split: the byte at 13 supplies the bits above the 16-bit word at 14. The
    // whole value counts in 16-byte units, like the other pointers.
    const uint64_t data = ((uint64_t{f.U8(at + 13)} << 16) | f.U16(at + 14)) * 16;
    uint64_t length = f.U32(at + 16);
    const uint8_t flags = f.U8(at + 31);
    if (flags & 2) length *= 2;  // stereo
    if (flags & 4) length *= 2;  // 16-bit
    if (length > 0 && !f.Has(data, length)) return kUnexpectedEof;
  }
  for (int p = 0; p < patterns; ++p) {
    const uint64_t at = uint64_t{f.U16(pointers + 2ull * instruments + 2 * p)} * 16;
    if (at == 0) continue;
    if (!f.Has(at, 2)) return kUnexpectedEof;
    const uint16_t packed = f.U16(at);
    // The pattern's first word is its packed length, counted from the word itself, so anything
    // below 2 cannot be valid.
    if (packed < 2) return kInvalidPatternData;
    if (!f.Has(at, packed)) return kUnexpectedEof;
  }
  return kOk;
}

// Channels of a 31-sample module by its signature at 1080, or 0 when unknown.
int ModChannels(const Bytes& f) {
  char s[5] = {};
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(f.U8(1080 + i));
  if (!std::strcmp(s, "M.K.") || !std::strcmp(s, "M!K!") || !std::strcmp(s, "FLT4") ||
      !std::strcmp(s, "4CHN"))
    return 4;
  if (!std::strcmp(s, "FLT8") || !std::strcmp(s, "CD81") || !std::strcmp(s, "OKTA") ||
      !std::strcmp(s, "OCTA"))
    return 8;
  // A digit followed by CHN, such as 6CHN for six channels; next, two digits from 10 to 39
  // followed by CH, such as 12CH.
  if (s[0] >= '1' && s[0] <= '9' && !std::strcmp(s + 1, "CHN")) return s[0] - '0';
  if (s[0] >= '1' && s[0] <= '3' && s[1] >= '0' && s[1] <= '9' && s[2] == 'C' && s[3] == 'H')
    return (s[0] - '0') * 10 + (s[1] - '0');
  return 0;
}

int CheckMod(const Bytes& f) {
  // Files shorter than 1084 bytes cannot carry the signature, so they are tried as the old
  // 15-sample layout.
  int channels = f.Has(0, 1084) ? ModChannels(f) : 0;
  const int samples = channels ? 31 : 15;
  const uint64_t orderAt = channels ? 952 : 472;
  const uint64_t patternsAt = channels ? 1084 : 600;
  if (!channels) {
    // The old 15-sample layout has no signature: take it only when its header is sane.
    if (!f.Has(0, 600)) return kInvalidModule;
    channels = 4;
    for (int i = 0; i < samples; ++i) {
      const uint64_t h = 20 + 30ull * i;
      // Without a signature, the only test is that each of the 15 sample headers keeps these two
      // bytes within their limits.
      if (f.U8(h + 25) > 64 || f.U8(h + 24) > 15) return kInvalidModule;
    }
  }
  const uint8_t songLength = f.U8(orderAt - 2);
  if (songLength == 0 || songLength > 128) return kInvalidModule;
  int patterns = 0;
  // All 128 order entries are scanned, not just the first songLength, so the highest number
  // anywhere sets the pattern count; a highest entry of 5 means 6 patterns.
  for (int i = 0; i < 128; ++i) patterns = std::max<int>(patterns, f.U8(orderAt + i) + 1);
  uint64_t sampleBytes = 0;
  for (int i = 0; i < samples; ++i) sampleBytes += 2ull * f.U16Be(20 + 30ull * i + 22);
  // Example: 6 patterns of a 4-channel module take 6 × 64 × 4 × 4 = 6144 bytes.
  const uint64_t patternBytes = uint64_t(patterns) * 64 * channels * 4;
  if (!f.Has(patternsAt, patternBytes + sampleBytes)) return kUnexpectedEof;
  return kOk;
}

}  // namespace

ModuleKind ClassifyModule(const uint8_t* header) {
  // Reads up to byte 47, so header must hold at least 48 bytes. Anything that is neither XM nor
  // S3M is treated as MOD, whose checker then judges it.
  if (!std::memcmp(header, "Extended Module:", 16)) return ModuleKind::kXm;
  if (!std::memcmp(header + 44, "SCRM", 4)) return ModuleKind::kS3m;
  return ModuleKind::kMod;
}

int CheckModule(ModuleKind kind, const uint8_t* data, size_t size) {
  Bytes f(data, size);
  switch (kind) {
    case ModuleKind::kXm: return CheckXm(f);
    case ModuleKind::kS3m: return CheckS3m(f);
    case ModuleKind::kMod: return CheckMod(f);
  }
  return kInvalidModule;
}

}  // namespace kit
