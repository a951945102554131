/*
 * Checks a writer that turns an XmModule into the bytes of an XM file, mostly by loading the
 * result into libopenmpt and reading it back. SmallModule builds one fixed module, and each test
 * copies it and changes it. The tests check what the player reports (counts, names, formatted
 * cells and rendered sound), the delta coding of sample data at offsets the writer reports through
 * XmLayout, how a sample rate becomes a relative note and finetune, and that modules the format
 * cannot hold throw std::invalid_argument.
 */
#include "assets/formats/xm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>
#include <stdexcept>

namespace formats {
namespace {

constexpr uint16_t kChannels = 4;

// The kind of module other tests build: three orders of 64-row patterns, a few notes,
// a global-volume command and a sync command.
XmModule SmallModule() {
  XmModule m;
  m.name = "writer test";
  m.channels = kChannels;
  m.orders = {0, 1, 2};
  m.restartPosition = 1;
  m.speed = 3;
  m.tempo = 150;
  for (int i = 0; i < 3; ++i) m.patterns.push_back(XmPattern::Empty(64, kChannels));
  // Pattern 2 gets 80 rows so a row-count check can tell it from the 64-row ones and so row 79
  // exists.
  m.patterns[2] = XmPattern::Empty(80, kChannels);
  // Cell fields are note, instrument, volume, effect and parameter, as the formatted row checked
  // below shows; volume 64 prints as hex 40.
  m.patterns[0].At(0, 0, kChannels) = {XmNote(4, 0), 1, XmVolume(64), XmEffect('G'), 0x20};
  m.patterns[0].At(1, 1, kChannels) = {kXmKeyOff, 0, 0, 0, 0};
  m.patterns[1].At(5, 2, kChannels) = {XmNote(3, 7), 2, 0, XmEffect('W'), 0x05};
  m.patterns[2].At(79, 3, kChannels) = {0, 0, XmVolume(32), 0, 0};

  XmInstrument square;
  square.name = "square";
  XmSample s;
  // An 8-bit square wave, 32 points at 60 then 32 at -60, looped over all 64 points, so a loop
  // start of 1 would end past the data.
  for (int i = 0; i < 64; ++i) s.data.push_back(i < 32 ? 60 : -60);
  s.loop = XmLoop::kForward;
  s.loopLength = 64;
  square.samples.push_back(s);
  square.volumeEnvelope = {{{0, 64}, {10, 32}, {40, 0}}, true, true, false, 1, 0, 0};
  m.instruments.push_back(square);

  XmInstrument wide;
  wide.name = "sixteen";
  XmSample w;
  w.sixteenBit = true;
  // 200 16-bit points of both signs, so the delta check needs both bytes of every point.
  for (int i = 0; i < 200; ++i) w.data.push_back(static_cast<int16_t>((i * 977) % 65536 - 32768));
  wide.samples.push_back(w);
  m.instruments.push_back(wide);
  // This third instrument counts as an instrument but adds no sample, hence 3 instruments and 2
  // samples.
  m.instruments.push_back(XmInstrument{});  // no samples
  return m;
}

TEST(XmWriter, LoadsInLibopenmptWithoutWarnings) {
  const XmModule m = SmallModule();
  const std::vector<uint8_t> bytes = WriteXm(m);
  std::ostringstream log;
  openmpt::module mod(bytes, log);
  // libopenmpt writes load warnings to the given stream, so an empty log means none were raised.
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(mod.get_metadata("type"), "xm");
  EXPECT_EQ(mod.get_num_orders(), 3);
  EXPECT_EQ(mod.get_num_patterns(), 3);
  EXPECT_EQ(mod.get_num_channels(), kChannels);
  EXPECT_EQ(mod.get_num_instruments(), 3);
  EXPECT_EQ(mod.get_num_samples(), 2);
  EXPECT_EQ(mod.get_pattern_num_rows(0), 64);
  EXPECT_EQ(mod.get_pattern_num_rows(2), 80);
  EXPECT_EQ(mod.get_metadata("title"), "writer test");
  EXPECT_EQ(mod.get_instrument_names()[1], "sixteen");
}

TEST(XmWriter, PatternCellsRoundTrip) {
  const XmModule m = SmallModule();
  openmpt::module mod(WriteXm(m), std::clog);
  // libopenmpt names notes one octave higher than FT2 and shows volumes in hex.
  EXPECT_EQ(mod.format_pattern_row_channel(0, 0, 0, 0, true), "C-5 01v40 G20");
  EXPECT_EQ(mod.format_pattern_row_channel(0, 1, 1, 0, true), "=== .. .. ...");
  EXPECT_EQ(mod.format_pattern_row_channel(1, 5, 2, 0, true), "G-4 02 .. W05");
  EXPECT_EQ(mod.format_pattern_row_channel(2, 79, 3, 0, true), "... ..v20 ...");
  // Row 4 is just above the note at row 5, so all dots show the writer put nothing into the
  // neighbouring row.
  EXPECT_EQ(mod.format_pattern_row_channel(1, 4, 2, 0, true), "... .. .. ...");
}

// Decodes the delta-coded sample data that starts at `at`.
std::vector<int16_t> UndoDeltas(const std::vector<uint8_t>& bytes, size_t at, size_t points,
                                bool sixteenBit) {
  std::vector<int16_t> out;
  // Each stored point is the difference from the previous one, so the running sum wraps at the
  // sample's width: for the square, delta byte 136 at point 32 turns 60 into int8 196, which is
  // -60.
  int value = 0;
  for (size_t i = 0; i < points; ++i) {
    if (sixteenBit) {
      value = static_cast<int16_t>(value + (bytes[at + 2 * i] | (bytes[at + 2 * i + 1] << 8)));
    } else {
      value = static_cast<int8_t>(value + bytes[at + i]);
    }
    out.push_back(static_cast<int16_t>(value));
  }
  return out;
}

TEST(XmWriter, SampleDataIsDeltaCoded) {
  const XmModule m = SmallModule();
  XmLayout layout;
  const std::vector<uint8_t> bytes = WriteXm(m, &layout);
  // One data start per instrument, the sample-less one included.
  ASSERT_EQ(layout.sampleDataStarts.size(), 3u);
  EXPECT_EQ(layout.size, bytes.size());
  for (int i = 0; i < 2; ++i) {
    const XmSample& s = m.instruments[i].samples[0];
    EXPECT_EQ(UndoDeltas(bytes, layout.sampleDataStarts[i], s.data.size(), s.sixteenBit), s.data)
        << "instrument " << i;
  }
  // Two bytes per point of the 16-bit sample, and nothing else before the next instrument.
  EXPECT_EQ(layout.sampleDataStarts[1] + 400, layout.instrumentStarts[2]);
}

TEST(XmWriter, LoopKeepsTheNoteSounding) {
  XmModule m = SmallModule();
  // A looped square that keeps sounding over a whole pattern; silence without the loop.
  m.orders = {0};
  // One 16-row pattern with a single note and no volume envelope, so only the sample loop decides
  // whether sound continues.
  m.patterns[0] = XmPattern::Empty(16, kChannels);
  m.patterns[0].At(0, 0, kChannels) = {XmNote(4, 0), 1, 0, 0, 0};
  m.instruments[0].volumeEnvelope = {};
  auto lastBlockPeak = [&](const XmModule& module) {
    openmpt::module mod(WriteXm(module), std::clog);
    std::vector<float> buf(44100);
    float peak = 0;
    // 16 rows at speed 3, tempo 150 last 0.32 s; look at 0.2..0.3 s.
    mod.read(44100, 8820, buf.data());
    // After 8820 frames (0.2 s at 44100 Hz) have been rendered and thrown away, this read may
    // return fewer than 4410 frames if the song has ended, so the peak loop stops at n.
    const size_t n = mod.read(44100, 4410, buf.data());
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(buf[i]));
    return peak;
  };
  EXPECT_GT(lastBlockPeak(m), 0.05f);
  m.instruments[0].samples[0].loop = XmLoop::kNone;
  // Without a loop the 64-point sample runs out long before the window, so the peak must be
  // exactly zero.
  EXPECT_EQ(lastBlockPeak(m), 0.0f);
}

TEST(XmWriter, SampleRateAtC4) {
  XmSample s;
  SetSampleRateAtC4(s, 8363);
  // 8363 Hz at C-4 needs no shift, and doubling it is exactly one octave, 12 semitones.
  EXPECT_EQ(s.relativeNote, 0);
  EXPECT_EQ(s.finetune, 0);
  SetSampleRateAtC4(s, 16726);
  EXPECT_EQ(s.relativeNote, 12);
  EXPECT_EQ(s.finetune, 0);
  SetSampleRateAtC4(s, 44100);  // 28.77 semitones above
  // Finetune counts 128ths of a semitone, so comparing the combined total does not depend on how
  // the writer splits it between the two fields.
  EXPECT_EQ(s.relativeNote * 128 + s.finetune, std::lround(12 * std::log2(44100 / 8363.0) * 128));
}

TEST(XmWriter, RejectsWhatTheFormatCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(XmModule&);
  };
  // Each case breaks one rule of a valid module: pattern 3 does not exist, 33 channels, a missing
  // cell, 13 envelope points, and loop start 1 plus length 64 passing the 64 points.
  const Case cases[] = {
      {"no orders", [](XmModule& m) { m.orders.clear(); }},
      {"order past the patterns", [](XmModule& m) { m.orders.push_back(3); }},
      {"too many channels", [](XmModule& m) { m.channels = 33; }},
      {"cells not rows x channels", [](XmModule& m) { m.patterns[0].cells.pop_back(); }},
      {"13 envelope points", [](XmModule& m) { m.instruments[0].volumeEnvelope.points.resize(13); }},
      {"loop past the end", [](XmModule& m) { m.instruments[0].samples[0].loopStart = 1; }},
  };
  for (const Case& c : cases) {
    // A fresh module per case, so each throw comes from that case's one change alone.
    XmModule m = SmallModule();
    c.spoil(m);
    EXPECT_THROW(WriteXm(m), std::invalid_argument) << c.what;
  }
}

}  // namespace
}  // namespace formats
