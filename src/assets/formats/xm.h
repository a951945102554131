// Writer for FastTracker 2 extended modules (version 0x0104).
//
// Build an XmModule in memory, then WriteXm() gives the file's bytes. A test that
// needs a damaged file cuts or patches the returned vector; XmLayout tells where
// each part of the file starts so that cuts can land inside a chosen part.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

// Note numbers of the pattern data: 1 is C-0, 49 is C-4, 96 is B-7, 97 is key off.
inline constexpr uint8_t kXmNoNote = 0;
inline constexpr uint8_t kXmKeyOff = 97;
// Note number of a note name's semitone (0 = C) in an octave (0..7).
constexpr uint8_t XmNote(int octave, int semitone) {
  return static_cast<uint8_t>(octave * 12 + semitone + 1);
}
// Effect numbers as trackers show them: '0'..'9' are 0..9, 'A'..'Z' are 10..35
// (so 'F' speed/tempo is 15, 'G' global volume is 16).
constexpr uint8_t XmEffect(char letter) {
  return static_cast<uint8_t>(letter <= '9' ? letter - '0' : letter - 'A' + 10);
}
// Volume column: 0 empty, 0x10 + v (v = 0..64) sets the volume; other ranges are effects.
constexpr uint8_t XmVolume(int v) { return static_cast<uint8_t>(0x10 + v); }

// One cell of a pattern; zero in every field means an empty cell.
struct XmCell {
  uint8_t note = 0;        // 0 none, 1..96, 97 key off
  uint8_t instrument = 0;  // 0 none, else 1-based instrument number
  uint8_t volume = 0;      // volume-column byte, 0 none
  uint8_t effect = 0;      // effect number (see XmEffect)
  uint8_t param = 0;       // effect parameter

  bool operator==(const XmCell&) const = default;
};

struct XmPattern {
  uint16_t rows = 64;         // 1..256
  std::vector<XmCell> cells;  // rows x channels, row after row; empty = an empty pattern

  // A pattern of empty cells for the given channel count.
  static XmPattern Empty(uint16_t rows, uint16_t channels);
  // Cell access for a pattern made by Empty (or otherwise sized rows x channels).
  XmCell& At(int row, int channel, uint16_t channels) {
    return cells[static_cast<size_t>(row) * channels + static_cast<size_t>(channel)];
  }
};

struct XmEnvelopePoint {
  uint16_t tick = 0;   // position in ticks, increasing
  uint16_t value = 0;  // 0..64
};

struct XmEnvelope {
  std::vector<XmEnvelopePoint> points;  // at most 12
  bool enabled = false;
  bool sustain = false;
  bool loop = false;
  uint8_t sustainPoint = 0;
  uint8_t loopStart = 0;
  uint8_t loopEnd = 0;
};

enum class XmLoop : uint8_t { kNone = 0, kForward = 1, kPingPong = 2 };

struct XmSample {
  std::string name;           // up to 22 characters are kept
  std::vector<int16_t> data;  // the sample points; 8-bit samples use -128..127
  bool sixteenBit = false;
  XmLoop loop = XmLoop::kNone;
  uint32_t loopStart = 0;   // in sample points
  uint32_t loopLength = 0;  // in sample points
  uint8_t volume = 64;      // 0..64
  int8_t finetune = 0;      // -128..127, 1/128 semitone
  uint8_t panning = 128;    // 0 left .. 255 right
  int8_t relativeNote = 0;  // semitones added to the played note
};

struct XmInstrument {
  std::string name;                         // up to 22 characters are kept
  std::vector<XmSample> samples;            // may be empty
  std::array<uint8_t, 96> sampleForNote{};  // index into samples, per note 1..96
  XmEnvelope volumeEnvelope;
  XmEnvelope panningEnvelope;
  uint8_t vibratoType = 0;
  uint8_t vibratoSweep = 0;
  uint8_t vibratoDepth = 0;
  uint8_t vibratoRate = 0;
  uint16_t fadeout = 0;
};

struct XmModule {
  std::string name;                           // up to 20 characters are kept
  std::string tracker = "FastTracker v2.00";  // up to 20 characters are kept
  uint16_t channels = 4;                      // 1..32 (FT2 wants an even number)
  uint16_t restartPosition = 0;
  bool linearFrequencies = true;
  uint16_t speed = 6;           // ticks per row
  uint16_t tempo = 125;         // BPM
  std::vector<uint8_t> orders;  // pattern numbers, 1..256 entries
  std::vector<XmPattern> patterns;
  std::vector<XmInstrument> instruments;  // at most 128
};

// Where the parts of a written file start (byte offsets), and its total size.
struct XmLayout {
  size_t headerEnd = 0;                  // first byte after the song header and order table
  std::vector<size_t> patternStarts;     // each pattern's header
  std::vector<size_t> instrumentStarts;  // each instrument's header
  std::vector<size_t> sampleDataStarts;  // each instrument's sample data (first sample)
  size_t size = 0;
};

// Serialises the module. Throws std::invalid_argument for a module the format cannot
// hold (too many channels, orders, rows or envelope points, cells not rows x channels,
// an order naming a pattern that does not exist, a loop outside its sample).
std::vector<uint8_t> WriteXm(const XmModule& module, XmLayout* layout = nullptr);

// Helpers for a sample's pitch: the relative note and finetune that make a sample
// whose native rate is `rate` (sample points per second heard at C-4) play at that
// rate when note C-4 is played.
void SetSampleRateAtC4(XmSample& sample, double rate);

}  // namespace formats
