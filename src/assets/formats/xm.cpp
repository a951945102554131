/*
 * Serialises an XmModule into XM file bytes. Every check runs first and throws
 * std::invalid_argument, so no bytes are produced for an invalid module. ByteWriter then appends
 * little-endian fields in order: the song header with its 256-entry order table, each pattern with
 * a size patched in after its cells are packed, and each instrument with its sample headers
 * followed by that instrument's delta-coded sample data. When asked for, XmLayout records the
 * offset where each section starts.
 */
#include "assets/formats/xm.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace formats {
namespace {

// Appends little-endian values to a vector it refers to; that vector must outlive the writer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  void U8(unsigned v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    // Low half first, so 276 is written as 14 01 00 00.
    U16(v >> 16);
  }
  // Fixed-size text field, cut or padded with `pad`.
  void Text(const std::string& s, size_t size, uint8_t pad = 0) {
    // Longer text is cut to size, with no terminator when the field is full.
    for (size_t i = 0; i < size; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : pad);
  }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  size_t Size() const { return out_.size(); }
  // Overwrites two bytes already written, for sizes known only after their data; at + 1 must be
  // below Size().
  void PatchU16(size_t at, unsigned v) {
    out_[at] = static_cast<uint8_t>(v & 0xFF);
    out_[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }

 private:
  std::vector<uint8_t>& out_;
};

void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

void PackCell(ByteWriter& w, const XmCell& c) {
  const bool all = c.note && c.instrument && c.volume && c.effect && c.param;
  // A first byte with its top bit set would be read as packing flags, so only notes below 0x80 may
  // open an unpacked cell. Five bytes unpacked are one fewer than flags plus five.
  if (all && c.note < 0x80) {
    // A full cell is shorter unpacked.
    w.U8(c.note);
    w.U8(c.instrument);
    w.U8(c.volume);
    w.U8(c.effect);
    w.U8(c.param);
    return;
  }
  // Bit 7 marks a packed cell, and each lower bit marks a field that follows; zero fields are left
  // out. A note alone packs to 81 nn, and an empty cell packs to 80.
  unsigned flags = 0x80;
  if (c.note) flags |= 0x01;
  if (c.instrument) flags |= 0x02;
  if (c.volume) flags |= 0x04;
  if (c.effect) flags |= 0x08;
  if (c.param) flags |= 0x10;
  w.U8(flags);
  if (c.note) w.U8(c.note);
  if (c.instrument) w.U8(c.instrument);
  if (c.volume) w.U8(c.volume);
  if (c.effect) w.U8(c.effect);
  if (c.param) w.U8(c.param);
}

void WriteEnvelopePoints(ByteWriter& w, const XmEnvelope& env) {
  // All 12 points are always written (48 bytes), padded with zeros.
  for (size_t i = 0; i < 12; ++i) {
    if (i < env.points.size()) {
      w.U16(env.points[i].tick);
      w.U16(env.points[i].value);
    } else {
      w.U16(0);
      w.U16(0);
    }
  }
}

unsigned EnvelopeFlags(const XmEnvelope& env) {
  // Enabled, sustain and loop are bits 0, 1 and 2.
  return (env.enabled ? 1u : 0u) | (env.sustain ? 2u : 0u) | (env.loop ? 4u : 0u);
}

void CheckEnvelope(const XmEnvelope& env) {
  Require(env.points.size() <= 12, "envelope has more than 12 points");
  for (size_t i = 1; i < env.points.size(); ++i)
    Require(env.points[i].tick > env.points[i - 1].tick, "envelope ticks must increase");
  if (env.enabled) Require(!env.points.empty(), "enabled envelope without points");
  const size_t n = env.points.size();
  // Sustain and loop indexes are checked only when their flag is set, although they are always
  // written.
  if (env.sustain) Require(env.sustainPoint < n, "envelope sustain point out of range");
  if (env.loop) Require(env.loopStart <= env.loopEnd && env.loopEnd < n, "envelope loop out of range");
}

void WriteSampleData(ByteWriter& w, const XmSample& s) {
  // Delta coding: each stored value is the difference to the previous point.
  int previous = 0;
  // Each value is stored as its difference from the previous one. For example, 8-bit values 10, 12
  // and 5 are stored as 10, 2 and −7 (0xF9). The casts wrap the differences into 8 or 16 bits.
  for (int16_t v : s.data) {
    // 8-bit samples are clamped to −128..127 before the difference is taken.
    const int value = s.sixteenBit ? v : std::clamp<int>(v, -128, 127);
    const int delta = value - previous;
    previous = value;
    if (s.sixteenBit)
      w.U16(static_cast<uint16_t>(delta));
    else
      w.U8(static_cast<uint8_t>(delta));
  }
}

}  // namespace

XmPattern XmPattern::Empty(uint16_t rows, uint16_t channels) {
  XmPattern p;
  p.rows = rows;
  // Every cell is default, which PackCell writes as a single 0x80.
  p.cells.assign(static_cast<size_t>(rows) * channels, XmCell{});
  return p;
}

std::vector<uint8_t> WriteXm(const XmModule& m, XmLayout* layout) {
  Require(m.channels >= 1 && m.channels <= 32, "channels must be 1..32");
  Require(!m.orders.empty() && m.orders.size() <= 256, "order list must have 1..256 entries");
  Require(m.patterns.size() <= 256, "at most 256 patterns");
  Require(m.instruments.size() <= 128, "at most 128 instruments");
  for (uint8_t o : m.orders) Require(o < m.patterns.size(), "order names a missing pattern");
  for (const XmPattern& p : m.patterns) {
    Require(p.rows >= 1 && p.rows <= 256, "pattern rows must be 1..256");
    Require(p.cells.empty() || p.cells.size() == static_cast<size_t>(p.rows) * m.channels,
            "pattern cells must be rows x channels");
  }
  for (const XmInstrument& ins : m.instruments) {
    Require(ins.samples.size() <= 16, "at most 16 samples per instrument");
    CheckEnvelope(ins.volumeEnvelope);
    CheckEnvelope(ins.panningEnvelope);
    for (uint8_t s : ins.sampleForNote)
      Require(ins.samples.empty() || s < ins.samples.size(), "note map names a missing sample");
    for (const XmSample& s : ins.samples) {
      if (s.loop != XmLoop::kNone)
        Require(s.loopLength > 0 && s.loopStart + s.loopLength <= s.data.size(),
                "sample loop outside the sample");
    }
  }

  std::vector<uint8_t> out;
  ByteWriter w(out);
  XmLayout lay;

  w.Text("Extended Module: ", 17);
  w.Text(m.name, 20);
  w.U8(0x1A);
  w.Text(m.tracker, 20);
  w.U16(0x0104);
  w.U32(276);  // header size from here: 20 bytes of fields + 256 orders
  w.U16(static_cast<unsigned>(m.orders.size()));
  w.U16(m.restartPosition);
  w.U16(m.channels);
  w.U16(static_cast<unsigned>(m.patterns.size()));
  w.U16(static_cast<unsigned>(m.instruments.size()));
  w.U16(m.linearFrequencies ? 1 : 0);
  w.U16(m.speed);
  w.U16(m.tempo);
  for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? m.orders[i] : 0);
  lay.headerEnd = w.Size();

  for (const XmPattern& p : m.patterns) {
    lay.patternStarts.push_back(w.Size());
    w.U32(9);  // pattern header length
    w.U8(0);   // packing type
    w.U16(p.rows);
    // The packed size is known only after the cells are written, so a placeholder goes here.
    const size_t sizeAt = w.Size();
    w.U16(0);  // packed size, patched below
    const size_t dataStart = w.Size();
    if (!p.cells.empty()) {
      for (const XmCell& c : p.cells) PackCell(w, c);
    } else {
      for (size_t i = 0; i < static_cast<size_t>(p.rows) * m.channels; ++i) w.U8(0x80);
    }
    const size_t packed = w.Size() - dataStart;
    Require(packed <= 0xFFFF, "packed pattern larger than 65535 bytes");
    w.PatchU16(sizeAt, static_cast<unsigned>(packed));
  }

  for (const XmInstrument& ins : m.instruments) {
    lay.instrumentStarts.push_back(w.Size());
    const bool hasSamples = !ins.samples.empty();
    // 29 covers the size field, name, type and sample count (4 + 22 + 1 + 2). 263 also covers
    // everything from the sample header size to the reserved bytes.
    w.U32(hasSamples ? 263 : 29);
    w.Text(ins.name, 22);
    w.U8(0);  // type
    w.U16(static_cast<unsigned>(ins.samples.size()));
    if (hasSamples) {
      w.U32(40);  // sample header size
      for (uint8_t s : ins.sampleForNote) w.U8(s);
      WriteEnvelopePoints(w, ins.volumeEnvelope);
      WriteEnvelopePoints(w, ins.panningEnvelope);
      w.U8(static_cast<unsigned>(ins.volumeEnvelope.points.size()));
      w.U8(static_cast<unsigned>(ins.panningEnvelope.points.size()));
      w.U8(ins.volumeEnvelope.sustainPoint);
      w.U8(ins.volumeEnvelope.loopStart);
      w.U8(ins.volumeEnvelope.loopEnd);
      w.U8(ins.panningEnvelope.sustainPoint);
      w.U8(ins.panningEnvelope.loopStart);
      w.U8(ins.panningEnvelope.loopEnd);
      w.U8(EnvelopeFlags(ins.volumeEnvelope));
      w.U8(EnvelopeFlags(ins.panningEnvelope));
      w.U8(ins.vibratoType);
      w.U8(ins.vibratoSweep);
      w.U8(ins.vibratoDepth);
      w.U8(ins.vibratoRate);
      w.U16(ins.fadeout);
      w.Zeros(22);  // reserved
      for (const XmSample& s : ins.samples) {
        // Lengths and loop positions are stored in bytes, so 1000 sixteen-bit points give 2000.
        const uint32_t unit = s.sixteenBit ? 2 : 1;
        const bool looped = s.loop != XmLoop::kNone;
        w.U32(static_cast<uint32_t>(s.data.size()) * unit);
        w.U32(looped ? s.loopStart * unit : 0);
        w.U32(looped ? s.loopLength * unit : 0);
        w.U8(std::min<unsigned>(s.volume, 64));
        w.U8(static_cast<uint8_t>(s.finetune));
        // The loop type goes in the low bits, and 0x10 marks 16-bit data.
        w.U8(static_cast<unsigned>(s.loop) | (s.sixteenBit ? 0x10u : 0u));
        w.U8(s.panning);
        w.U8(static_cast<uint8_t>(s.relativeNote));
        w.U8(0);  // reserved
        w.Text(s.name, 22);
      }
    }
    // An entry is pushed for every instrument, including those without samples. The data of its
    // samples then follows back to back, in header order.
    lay.sampleDataStarts.push_back(w.Size());
    for (const XmSample& s : ins.samples) WriteSampleData(w, s);
  }
  lay.size = w.Size();
  // The layout is handed over only when the caller asked for it.
  if (layout) *layout = std::move(lay);
  return out;
}

void SetSampleRateAtC4(XmSample& sample, double rate) {
  // At C-4 with no relative note and no finetune a sample plays at 8363 Hz.
  const double semitones = 12.0 * std::log2(rate / 8363.0);
  int note = static_cast<int>(std::lround(semitones));
  int fine = static_cast<int>(std::lround((semitones - note) * 128.0));
  if (fine > 127) {
    fine -= 128;
    ++note;
  } else if (fine < -128) {
    fine += 128;
    --note;
  }
  // The note is clamped to −96..95 before it is narrowed to int8_t.
  sample.relativeNote = static_cast<int8_t>(std::clamp(note, -96, 95));
  sample.finetune = static_cast<int8_t>(fine);
}

}  // namespace formats
