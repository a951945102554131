/*
 * Reads console fonts in PSF1 or PSF2 form into a PsfFont, made of glyph bitmaps plus a map from
 * single code points to glyph numbers. ReadPsfFile unpacks built-in bytes as gzip; otherwise it
 * reads the file from disk through zlib, which also accepts uncompressed files, with a size cap.
 * ParsePsf then picks the parser by the magic bytes. The parsers check each length against size
 * before reading, and every failure leaves a reason in *error when error is given.
 */
#include "host/draw/psf_font.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "host/draw/embedded_fonts.h"

namespace host {
namespace {

// Console fonts are a few kilobytes; anything far larger is not one.
constexpr size_t kMaxFileBytes = 8u << 20;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Returns false so that callers can write return Fail(...); a null error just drops the reason.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// PSF1: 36 04, mode, charsize; 256 or 512 glyphs 8 pixels wide; the Unicode table
// is a list of 16-bit code points per glyph, FFFEh starts a sequence, FFFFh ends.
bool ParsePsf1(const uint8_t* data, size_t size, PsfFont* font, std::string* error) {
  if (size < 4) return Fail(error, "the header is cut short");
  const uint8_t mode = data[2];
  font->width = 8;
  font->bytesPerRow = 1;
  font->height = data[3];
  // Bit 0 of mode doubles the glyph count to 512. Either bit of mask 0x06 announces a Unicode
  // table.
  font->glyphCount = (mode & 0x01) ? 512 : 256;
  if (font->height == 0) return Fail(error, "the glyphs have no rows");
  const size_t bitmapBytes = size_t(font->glyphCount) * font->height;
  // size - 4 cannot wrap after the first check. For example, 256 glyphs of height 16 need 4096
  // bytes after the header.
  if (size - 4 < bitmapBytes) return Fail(error, "the glyphs are cut short");
  font->bitmaps.assign(data + 4, data + 4 + bitmapBytes);
  if (!(mode & 0x06)) return true;  // no Unicode table
  size_t at = 4 + bitmapBytes;
  // The table holds one list per glyph, in glyph order, so a glyph's number comes from the list's
  // position. A sequence marker stays in force until that list's end.
  for (int glyph = 0; glyph < font->glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (size - at < 2) return Fail(error, "the Unicode table is cut short");
      const uint16_t value = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      if (value == 0xFFFE) inSequence = true;  // combining sequences are not single cells
      if (!inSequence) font->unicode.emplace(value, glyph);
    }
  }
  return true;
}

// PSF2: 72 B5 4A 86, version, header size, flags, count, bytes per glyph, height,
// width; the Unicode table holds UTF-8 strings, FEh starts a sequence, FFh ends.
bool ParsePsf2(const uint8_t* data, size_t size, PsfFont* font, std::string* error) {
  if (size < 32) return Fail(error, "the header is cut short");
  const uint32_t headerSize = Le32(data + 8), flags = Le32(data + 12), count = Le32(data + 16),
                 bytesPerGlyph = Le32(data + 20), height = Le32(data + 24), width = Le32(data + 28);
  // Capping width and height at 64 and the count at 65536 keeps count * bytesPerGlyph at most 32
  // MiB and keeps the int casts below exact.
  if (width == 0 || height == 0 || width > 64 || height > 64 || count == 0 || count > 65536)
    return Fail(error, "the glyph size or count is not plausible");
  // Rows are padded to whole bytes. For example, width 9 gives 2 bytes a row, so a 9x16 glyph must
  // take exactly 32 bytes.
  const uint32_t bytesPerRow = (width + 7) / 8;
  if (bytesPerGlyph != bytesPerRow * height) return Fail(error, "the glyph size does not add up");
  // headerSize <= size keeps size - headerSize below from wrapping.
  if (headerSize < 32 || headerSize > size) return Fail(error, "the header is cut short");
  const size_t bitmapBytes = size_t(count) * bytesPerGlyph;
  if (size - headerSize < bitmapBytes) return Fail(error, "the glyphs are cut short");
  font->width = static_cast<int>(width);
  font->height = static_cast<int>(height);
  font->bytesPerRow = static_cast<int>(bytesPerRow);
  font->glyphCount = static_cast<int>(count);
  font->bitmaps.assign(data + headerSize, data + headerSize + bitmapBytes);
  if (!(flags & 0x01)) return true;
  size_t at = headerSize + bitmapBytes;
  for (uint32_t glyph = 0; glyph < count; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= size) return Fail(error, "the Unicode table is cut short");
      const uint8_t lead = data[at];
      if (lead == 0xFF) {
        ++at;
        break;
      }
      if (lead == 0xFE) {
        inSequence = true;
        ++at;
        continue;
      }
      // The length comes from the lead byte's top bits: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3,
      // 11110xxx 4. A continuation byte 80h-BFh or a lead of F8h-FDh gives 0.
      int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
      if (length == 0 || size - at < size_t(length)) return Fail(error, "the Unicode table is damaged");
      // 0x7F >> length keeps the lead's payload bits. For example, C3h A9h gives (03h << 6) | 29h
      // = E9h.
      uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
      for (int i = 1; i < length; ++i) {
        if ((data[at + i] & 0xC0) != 0x80) return Fail(error, "the Unicode table is damaged");
        cp = cp << 6 | (data[at + i] & 0x3F);
      }
      at += length;
      if (!inSequence) font->unicode.emplace(cp, static_cast<int>(glyph));
    }
  }
  return true;
}

}  // namespace

// *font is reset first, so nothing from an earlier font survives. A parse that fails inside its
// Unicode table still leaves the bitmaps it had already copied.
bool ParsePsf(const uint8_t* data, size_t size, PsfFont* font, std::string* error) {
  *font = PsfFont{};
  if (size >= 2 && data[0] == 0x36 && data[1] == 0x04) return ParsePsf1(data, size, font, error);
  if (size >= 4 && Le32(data) == 0x864AB572u) return ParsePsf2(data, size, font, error);
  return Fail(error, "it is not a PSF font");
}

namespace {

// A gzip image in memory, unpacked.
bool GunzipInMemory(std::span<const uint8_t> packed, std::vector<uint8_t>* bytes) {
  z_stream stream{};
  // 16 + MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  uint8_t chunk[16384];
  int result = Z_OK;
  // inflate gives Z_OK while it makes progress. Z_STREAM_END ends the loop as success; an error,
  // or input running out before the end, ends it as failure.
  while (result == Z_OK) {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    bytes->insert(bytes->end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

}  // namespace

bool ReadPsfFile(const std::string& path, PsfFont* font, std::string* error) {
  // Built-in bytes are never followed by a look on disk, even when unpacking them fails.
  if (const std::span<const uint8_t> built = EmbeddedFontFile(path); !built.empty()) {
    std::vector<uint8_t> bytes;
    if (!GunzipInMemory(built, &bytes)) return Fail(error, "the compressed data is damaged");
    return ParsePsf(bytes.data(), bytes.size(), font, error);
  }
  // Only a regular file can be a font: opening a FIFO or a device would block the
  // start until someone writes to it. (Asked before opening, which would wait.)
  std::error_code status;
  // The error_code overload does not throw. A missing path fails exists, so gzopen reports the
  // missing file itself.
  const std::filesystem::file_status kind = std::filesystem::status(path, status);
  if (std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind))
    return Fail(error, "it is not a regular file");
  // gzread passes files that are not compressed through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  // gzopen can fail without setting errno, and then ENOENT is reported.
  if (!file) return Fail(error, std::strerror(errno ? errno : ENOENT));
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  for (;;) {
    const int got = gzread(file, chunk, sizeof chunk);
    if (got < 0) {
      int code = 0;
      std::string why = gzerror(file, &code);
      gzclose(file);
      return Fail(error,
                  code == Z_ERRNO ? std::strerror(errno) : "the compressed data is damaged (" + why + ")");
    }
    // A zero return is checked through gzerror, because a cut-short gzip stream can end reading
    // without a negative return. Z_STREAM_END counts as a clean end.
    if (got == 0) {
      int code = Z_OK;
      std::string why = gzerror(file, &code);
      if (code != Z_OK && code != Z_STREAM_END) {
        gzclose(file);
        return Fail(error, "the compressed data is damaged (" + why + ")");
      }
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
    // The cap is checked after each chunk, so at most one chunk beyond 8 MiB is held before
    // reading stops.
    if (bytes.size() > kMaxFileBytes) {
      gzclose(file);
      return Fail(error, "it is far too large for a console font");
    }
  }
  gzclose(file);
  return ParsePsf(bytes.data(), bytes.size(), font, error);
}

}  // namespace host
