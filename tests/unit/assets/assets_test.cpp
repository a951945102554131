// The intro's generated music and picture, read back the way a player and a PCX
// reader see them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <set>
#include <sstream>

#include "assets/formats/pcx.h"
#include "assets/formats/xm.h"
#include "measure/measure.h"
#include "assets/picture.h"
#include "measure/sound_report.h"
#include "assets/tune.h"
#include "kit/errors.h"
#include "kit/module_check.h"
#include "unit/assets/pcx_decode.h"

namespace assets {
namespace {

class GeneratedTune : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = std::make_unique<formats::XmModule>(ComposeTune());
    bytes_ = std::make_unique<std::vector<uint8_t>>(formats::WriteXm(*module_));
  }
  static void TearDownTestSuite() {
    module_.reset();
    bytes_.reset();
  }
  static std::unique_ptr<formats::XmModule> module_;
  static std::unique_ptr<std::vector<uint8_t>> bytes_;
};
std::unique_ptr<formats::XmModule> GeneratedTune::module_;
std::unique_ptr<std::vector<uint8_t>> GeneratedTune::bytes_;

TEST_F(GeneratedTune, LoadsWithoutMessagesInTheLayoutTheIntroFollows) {
  std::ostringstream log;
  openmpt::module mod(*bytes_, log);
  EXPECT_EQ(log.str(), "");
  EXPECT_EQ(mod.get_metadata("type"), "xm");
  ASSERT_GE(mod.get_num_orders(), 3);
  EXPECT_EQ(mod.get_num_orders(), static_cast<int>(module_->orders.size()));
  EXPECT_GE(mod.get_pattern_num_rows(mod.get_order_pattern(2)), 62);
  for (int o = 0; o < mod.get_num_orders(); ++o)
    EXPECT_EQ(mod.get_pattern_num_rows(mod.get_order_pattern(o)) % 16, 0)
        << "order " << o << " in whole bars";
  EXPECT_GE(mod.get_num_channels(), 4);
  EXPECT_EQ(mod.get_num_channels(), kTuneChannels);
  ASSERT_EQ(mod.get_num_instruments(), static_cast<int>(module_->instruments.size()));
  size_t samples = 0;
  for (size_t i = 0; i < module_->instruments.size(); ++i) {
    EXPECT_EQ(mod.get_instrument_names()[i], module_->instruments[i].name);
    samples += module_->instruments[i].samples.size();
  }
  EXPECT_EQ(mod.get_num_samples(), static_cast<int>(samples));
  // The restart position sits in the header (offset 66): the loop starts at order 3.
  EXPECT_EQ(formats::ReadU16(*bytes_, 66), kTuneRestart);
}

TEST_F(GeneratedTune, TimelineFitsTheIntro) {
  const TuneMeasure m = MeasureTune(*bytes_, 1.0);
  EXPECT_GT(m.order1, 0.0);
  EXPECT_GT(m.order2, m.order1);
  double previous = m.order2;
  for (double t : m.rows) {
    EXPECT_GT(t, previous);
    previous = t;
  }
  // The black screen of order 0 is short, and so is the ending from the break at
  // row 30 to the closing text at row 62.
  EXPECT_LE(m.order1, 5.0);
  EXPECT_GE(m.order1, 3.0);
  EXPECT_LE(m.rows[5] - m.rows[4], 3.0);
  EXPECT_GE(m.rows[5] - m.rows[4], 1.5);
  // The whole intro: orders 0 and 1, then order 2 up to its row 62.
  EXPECT_GE(m.rows[5], 12.0);
  EXPECT_LE(m.rows[5], 25.0);
}

TEST_F(GeneratedTune, NeverClipsAndLoopsFromTheRestartPosition) {
  const TuneMeasure m = MeasureTune(*bytes_, 0.0);
  // Well past one pass through the order list, so the loop is heard too.
  const TuneMeasure full = MeasureTune(*bytes_, m.songSeconds + 15);
  EXPECT_LT(full.peak, 0.95f) << "at " << full.peakSeconds << " s";
  EXPECT_GT(full.peak, 0.3f);

  openmpt::module mod(*bytes_, std::clog);
  mod.set_repeat_count(-1);
  std::vector<float> buf(44100 * 2);
  for (double done = 0; done < m.songSeconds + 1; done += 1.0)
    mod.read_interleaved_stereo(44100, 44100, buf.data());
  EXPECT_EQ(mod.get_current_order(), kTuneRestart);
}

// Loudness just after each row that reveals part of the picture, against just before:
// every reveal must land on a clear accent.
TEST_F(GeneratedTune, RevealRowsCarryAccents) {
  const TuneMeasure m = MeasureTune(*bytes_, 0.0);
  openmpt::module mod(*bytes_, std::clog);
  mod.ctl_set_integer("dither", 0);
  const size_t frames = static_cast<size_t>((m.rows[4] + 1) * 44100);
  std::vector<float> pcm(frames * 2);
  for (size_t done = 0; done < frames;)
    done += mod.read_interleaved_stereo(44100, std::min<size_t>(4096, frames - done), pcm.data() + 2 * done);
  auto rms = [&](double from, double to) {
    double sum = 0;
    const auto a = static_cast<size_t>(from * 44100), b = static_cast<size_t>(to * 44100);
    for (size_t i = 2 * a; i < 2 * b; ++i) sum += pcm[i] * pcm[i];
    return std::sqrt(sum / static_cast<double>(2 * (b - a)));
  };
  const double starts[] = {m.order1, m.order2, m.rows[0], m.rows[1], m.rows[2], m.rows[3], m.rows[4]};
  for (double t : starts) {
    const double before = rms(t - 0.06, t - 0.005), after = rms(t + 0.005, t + 0.06);
    EXPECT_GT(after, 1.5 * before) << "accent at " << t << " s";
  }
}

// The ending resolves in the dark: music still plays a second before row 62 (the
// screen is black by then), and it has died away when row 62 ends the intro, so the
// stop is not heard as a cut.
TEST_F(GeneratedTune, EndingDiesAwayAtTheLastRow) {
  const TuneMeasure m = MeasureTune(*bytes_, 0.0);
  openmpt::module mod(*bytes_, std::clog);
  mod.ctl_set_integer("dither", 0);
  const size_t frames = static_cast<size_t>((m.rows[5] + 0.01) * 44100);
  std::vector<float> pcm(frames * 2);
  for (size_t done = 0; done < frames;)
    done += mod.read_interleaved_stereo(44100, std::min<size_t>(4096, frames - done), pcm.data() + 2 * done);
  auto peak = [&](double from, double to) {
    float p = 0;
    for (size_t i = 2 * static_cast<size_t>(from * 44100); i < 2 * static_cast<size_t>(to * 44100); ++i)
      p = std::max(p, std::fabs(pcm[i]));
    return p;
  };
  EXPECT_GT(peak(m.rows[5] - 1.0, m.rows[5] - 0.5), 0.1f);
  EXPECT_LT(peak(m.rows[5] - 0.06, m.rows[5]), 0.01f);
}

TEST_F(GeneratedTune, PassesTheKitsStructureChecks) {
  EXPECT_EQ(kit::ClassifyModule(bytes_->data()), kit::ModuleKind::kXm);
  EXPECT_EQ(kit::CheckModule(kit::ModuleKind::kXm, bytes_->data(), bytes_->size()), kit::kOk);
}

// The picture follows orders 0, 1, 2 and rows 6, 12, 18, 24, 30 and 62 of order 2: up
// to row 30 those must come at the song's steady pace, with nothing that jumps, breaks
// or re-times the rows before them; only the ending after the break runs faster, and
// nothing jumps or breaks before row 62 either. The hits carry their sync marks.
TEST_F(GeneratedTune, KeepsThePositionsAndRowsThePictureFollows) {
  ASSERT_GE(module_->orders.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(module_->orders.begin(), module_->orders.begin() + 3),
            (std::vector<uint8_t>{0, 1, 2}));
  for (int order = 0; order < 3; ++order) {
    formats::XmPattern& p = module_->patterns[module_->orders[static_cast<size_t>(order)]];
    for (int row = 0; row < p.rows; ++row)
      for (int ch = 0; ch < module_->channels; ++ch) {
        const formats::XmCell& c = p.At(row, ch, module_->channels);
        const bool ending = order == 2 && row >= kEndingRow;
        for (char fx : {'B', 'D', 'F'}) {  // jump, pattern break, speed/tempo
          if (fx == 'F' && ending) continue;
          EXPECT_NE(c.effect, formats::XmEffect(fx))
              << "order " << order << " row " << row << " channel " << ch;
        }
        EXPECT_FALSE(c.effect == formats::XmEffect('E') && (c.param >> 4) == 0xE)
            << "pattern delay at row " << row;
      }
  }
  formats::XmPattern& reveal = module_->patterns[module_->orders[2]];
  ASSERT_GE(reveal.rows, 63);
  const int marks[] = {0, 6, 12, 18, 24, 30, 62};
  for (int i = 0; i < 7; ++i) {
    bool found = false;
    for (int ch = 0; ch < module_->channels; ++ch) {
      const formats::XmCell& c = reveal.At(marks[i], ch, module_->channels);
      found |= c.effect == formats::XmEffect('W') && c.param == i + 1;
    }
    EXPECT_TRUE(found) << "sync mark " << i + 1 << " at row " << marks[i];
  }
  // As heard: every row lasts 2.5 * speed / tempo seconds (within one render block),
  // at the song's speed up to row 30 and at the ending's from there.
  const double row = 2.5 * kTuneSpeed / kTuneTempo, endingRow = 2.5 * kEndingSpeed / kTuneTempo;
  const int before1 = module_->patterns[module_->orders[0]].rows;
  const int before2 = before1 + module_->patterns[module_->orders[1]].rows;
  const TuneMeasure m = MeasureTune(*bytes_, 0.0);
  EXPECT_NEAR(m.order1, before1 * row, 0.002);
  EXPECT_NEAR(m.order2, before2 * row, 0.002);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(m.rows[i], (before2 + kMarkRows[i]) * row, 0.002) << "row " << kMarkRows[i];
  EXPECT_NEAR(m.rows[5], (before2 + kEndingRow) * row + (62 - kEndingRow) * endingRow, 0.002);
}

// How the tune sounds: bright and wide, never clipping or clicking, and an opening
// that grows bar by bar into a louder band.
TEST_F(GeneratedTune, SoundsBrightWideAndBuildsUpToTheBand) {
  const TuneReport r = ReportTune(*bytes_);
  EXPECT_EQ(r.log, "");
  EXPECT_GE(r.whole.high, 0.10);
  EXPECT_LE(r.whole.high, 0.25);
  EXPECT_GE(r.whole.correlation, 0.3);
  EXPECT_LE(r.whole.correlation, 0.75);
  EXPECT_LT(r.whole.peakDb, -1.0);
  EXPECT_TRUE(r.whole.clicks.empty()) << "first at frame " << r.whole.clicks.front();
  for (const TuneSection& s : r.orders) {
    EXPECT_GE(s.figures.high, 0.08) << s.name;
    EXPECT_LE(s.figures.correlation, 0.8) << s.name;
  }
  // The opening's bars: every one louder than the one before, the band louder still.
  size_t opening = 0;
  while (opening < r.bars.size() && r.bars[opening].name.rfind("order 0 ", 0) == 0) ++opening;
  ASSERT_GE(opening, 2u);
  for (size_t bar = 1; bar < opening; ++bar)
    EXPECT_GT(r.bars[bar].figures.loudness, r.bars[bar - 1].figures.loudness + 1.0) << r.bars[bar].name;
  EXPECT_GT(r.orders[1].figures.loudness, r.bars[opening - 1].figures.loudness)
      << "the band is louder than its build-up";
}

// A loop that does not continue its own slope clicks every time it wraps; a one-shot
// that starts or stops away from zero clicks once.
TEST_F(GeneratedTune, SamplesJoinWithoutSteps) {
  for (const formats::XmInstrument& ins : module_->instruments) {
    for (const formats::XmSample& s : ins.samples) {
      SCOPED_TRACE(ins.name);
      const std::vector<int16_t>& x = s.data;
      ASSERT_GE(x.size(), 3u);
      if (s.loop == formats::XmLoop::kNone) {
        EXPECT_LE(std::abs(x.front()), 600);
        EXPECT_LE(std::abs(x.back()), 600);
        continue;
      }
      const size_t start = s.loopStart, end = s.loopStart + s.loopLength;
      auto bend = [&](size_t a, size_t b, size_t c) { return std::abs(x[a] - 2 * x[b] + x[c]); };
      int inside = 0;
      for (size_t i = start + 2; i < end; ++i) inside = std::max(inside, bend(i, i - 1, i - 2));
      EXPECT_LE(bend(start, end - 1, end - 2), inside + 16);
      EXPECT_LE(std::abs(x[start] - x[end - 1]),
                std::abs(x[start + 1] - x[start]) + 16 + std::abs(x[end - 1] - x[end - 2]));
    }
  }
}

// ------------------------------------------------------------------------------------

class GeneratedPicture : public testing::Test {
 protected:
  static void SetUpTestSuite() { picture_ = std::make_unique<Picture>(PaintPicture()); }
  static void TearDownTestSuite() { picture_.reset(); }
  static uint8_t At(int x, int y) { return picture_->pixels[static_cast<size_t>(y * kPictureWidth + x)]; }
  static std::unique_ptr<Picture> picture_;
};
std::unique_ptr<Picture> GeneratedPicture::picture_;

TEST_F(GeneratedPicture, FileRoundTrips) {
  const std::vector<uint8_t> file =
      formats::WritePcx(kPictureWidth, kPictureHeight, picture_->pixels, picture_->palette);
  EXPECT_EQ(formats::ReadU16(file, 8), 639u);
  EXPECT_EQ(formats::ReadU16(file, 10), 479u);
  EXPECT_EQ(file[file.size() - 769], 0x0C);
  const formats::DecodedPcx d = formats::DecodePcx(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 640);
  EXPECT_EQ(d.height, 480);
  EXPECT_EQ(d.pixels, picture_->pixels);
  EXPECT_TRUE(std::equal(d.palette.begin(), d.palette.end(), picture_->palette.begin()));
  // The bright halves of the ramps are used, so the file holds codes for values >= 192.
  EXPECT_GT(
      std::count_if(picture_->pixels.begin(), picture_->pixels.end(), [](uint8_t p) { return p >= 192; }),
      1000);
}

bool Shown(int x, int y) {
  auto in = [x, y](const PictureRect& r) {
    return y >= r.top && y <= r.bottom && x >= r.left && x <= r.right;
  };
  return in(kTitleBand) || std::any_of(std::begin(kPanels), std::end(kPanels), in);
}

TEST_F(GeneratedPicture, OnlyTheShownPartsArePainted) {
  int painted = 0;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      if (!Shown(x, y)) {
        ASSERT_EQ(At(x, y), 0) << x << "," << y;
      } else if (At(x, y) != 0) {
        ++painted;
      }
    }
  EXPECT_GT(painted, 640 * 96 * 9 / 10 + 20000);
  // Every part that the intro reveals has a picture of its own, not a flat fill.
  std::vector<PictureRect> parts(std::begin(kPanels), std::end(kPanels));
  parts.insert(parts.begin(), kTitleBand);
  for (const PictureRect& r : parts) {
    std::set<uint8_t> colours;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) colours.insert(At(x, y));
    EXPECT_GE(colours.size(), 24u) << "part at column " << r.left << ", row " << r.top;
  }
}

// Each panel is a card with a black margin at its sides and top, so the row of panels
// looks finished after any of them, and no two of them run into each other.
TEST_F(GeneratedPicture, PanelsAreCardsWithBlackMargins) {
  for (const PictureRect& r : kPanels) {
    SCOPED_TRACE("panel at column " + std::to_string(r.left));
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x : {r.left, r.left + 1, r.right - 1, r.right}) ASSERT_EQ(At(x, y), 0) << x << "," << y;
    for (int x = r.left; x <= r.right; ++x) ASSERT_EQ(At(x, r.top), 0) << x;
    EXPECT_NE(At((r.left + r.right) / 2, (r.top + r.bottom) / 2), 0);
  }
}

double Luma(const Picture& p, int colour) {
  const size_t at = static_cast<size_t>(colour) * 3;
  return 0.299 * p.palette[at] + 0.587 * p.palette[at + 1] + 0.114 * p.palette[at + 2];
}

// Streaks subtract from colour numbers: a lower number in the same ramp must be darker.
TEST_F(GeneratedPicture, PaletteRampsRunFromDarkToBright) {
  EXPECT_EQ(Luma(*picture_, 0), 0.0);
  for (int ramp = 0; ramp < 4; ++ramp) {
    const int first = ramp * kRampLength;
    EXPECT_LT(Luma(*picture_, first), 8.0) << "ramp " << ramp;
    EXPECT_GT(Luma(*picture_, first + kRampLength - 1), 150.0) << "ramp " << ramp;
    for (int i = first + 1; i < first + kRampLength; ++i)
      EXPECT_GE(Luma(*picture_, i), Luma(*picture_, i - 1)) << "colour " << i;
  }
}

// ------------------------------------------------------------------------------------

#ifdef PIM_MAKE_ASSETS
std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

int RunMakeAssets(const std::string& args) {
  const int status =
      std::system((std::string("'") + PIM_MAKE_ASSETS + "' " + args + " > /dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Built by appending rather than as "'" + string + "'": in optimised builds GCC 12
// reports a false -Wrestrict overlap inside operator+(const char*, string&&) once
// it is inlined (GCC bug 105651); the strings never overlap.
std::string Quoted(const std::filesystem::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += "'";
  return quoted;
}

TEST(MakeAssets, WritesBothFilesAndNeverOverwrites) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pim_make_assets_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  WriteAll(dir / "ZOK.PCX", "the user's own picture");

  EXPECT_EQ(RunMakeAssets(Quoted(dir)), 0);
  EXPECT_EQ(ReadAll(dir / "VUNT.XM"), formats::WriteXm(ComposeTune()));
  EXPECT_EQ(ReadAll(dir / "ZOK.PCX").size(), std::string("the user's own picture").size());

  WriteAll(dir / "VUNT.XM", "the user's own tune");
  std::filesystem::remove(dir / "ZOK.PCX");
  EXPECT_EQ(RunMakeAssets(Quoted(dir)), 0);
  const std::vector<uint8_t> tune = ReadAll(dir / "VUNT.XM");
  EXPECT_EQ(std::string(tune.begin(), tune.end()), "the user's own tune");
  const Picture p = PaintPicture();
  EXPECT_EQ(ReadAll(dir / "ZOK.PCX"), formats::WritePcx(kPictureWidth, kPictureHeight, p.pixels, p.palette));

  EXPECT_EQ(RunMakeAssets(""), 2);  // no directory given
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
}  // namespace assets
