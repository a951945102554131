// measure_tune MODULE [WAV [PNG]]: prints when the song reaches the orders and rows the
// intro follows, its peak level, and per order and per bar how it sounds (spectrum
// split, stereo correlation, loudness, peak, clicks); with WAV also renders the intro
// to that file, with PNG also draws a spectrogram of one pass of the song.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "measure/measure.h"
#include "measure/sound_report.h"

namespace {

// The headings line up with the widths in Print: the three band columns are the energy below 600
// Hz, from 600 to 2500 Hz and above 2500 Hz, and L/R is the correlation of the channels.
void PrintHeading() {
  std::printf("%-16s %7s %6s %6s %6s %6s %7s %7s %7s %6s\n", "section", "from s", "<600", "-2.5k", ">2.5k",
              "L/R", "RMS dB", "LUFS", "peak dB", "clicks");
}

// The band fractions are printed as percentages, and of the clicks only their count.
void Print(const std::string& name, double from, const assets::SoundFigures& f) {
  std::printf("%-16s %7.2f %5.1f%% %5.1f%% %5.1f%% %6.3f %7.1f %7.1f %7.2f %6zu\n", name.c_str(), from,
              100 * f.low, 100 * f.mid, 100 * f.high, f.correlation, f.rmsDb, f.loudness, f.peakDb,
              f.clicks.size());
}

// Writes the image as an 8-bit RGB PNG; any failure to open, encode or close gives false.
bool WritePng(const char* path, const assets::Image& img) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back here, where its structures are freed and the file
  // closed.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.width), static_cast<png_uint_32>(img.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.height; ++y)
    png_write_row(png, img.rgb.data() + static_cast<size_t>(y) * img.width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The result also depends on fclose, so a failed final flush counts as a failed write.
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure_tune MODULE [WAV [PNG]]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  // Caught here with its own message; the check after reading then covers a failed read.
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), {});
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    const assets::TuneMeasure m = assets::MeasureTune(module, 90.0);
    std::printf("loader messages: %s\n", m.log.empty() ? "(none)" : m.log.c_str());
    std::printf("orders: %d, rows:", m.orders);
    for (int r : m.rowsAtOrder) std::printf(" %d", r);
    std::printf("\norder 1 at %.3f s, order 2 at %.3f s\n", m.order1, m.order2);
    for (int i = 0; i < 6; ++i) std::printf("order 2 row %d at %.3f s\n", assets::kMarkRows[i], m.rows[i]);
    std::printf("intro length (to order 2 row 62): %.3f s\n", m.rows[5]);
    std::printf("one pass of the song: %.3f s\n", m.songSeconds);
    std::printf("peak over 90 s: %.4f (%.2f dBFS) at %.3f s\n", m.peak, 20 * std::log10(m.peak),
                m.peakSeconds);

    // A second rendering, of one pass without repeat, apart from the one in MeasureTune.
    const assets::TuneReport r = assets::ReportTune(module);
    std::printf("\none pass, per order and per bar (16 rows):\n");
    PrintHeading();
    // The order sections come first, then the bars, each list followed by a blank line.
    for (const auto* list : {&r.orders, &r.bars}) {
      for (const assets::TuneSection& s : *list)
        Print(s.name, static_cast<double>(s.from) / 44100, s.figures);
      std::printf("\n");
    }
    Print("whole song", 0, r.whole);
    // The click frames of the whole pass, each converted to seconds.
    for (size_t c : r.whole.clicks) std::printf("click at %.4f s\n", static_cast<double>(c) / 44100);

    if (argc > 2) {
      const std::vector<uint8_t> wav = assets::RenderWav(module, m.songSeconds + 20);
      std::ofstream out(argv[2], std::ios::binary);
      out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
      // The stream state after the write tells whether opening or writing failed.
      if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
      }
    }
    // A PNG is written only when a WAV path is given too; the order starts become the ticks on the
    // spectrogram.
    if (argc > 3 && !WritePng(argv[3], assets::Spectrogram(r.pcm, r.orders))) {
      std::fprintf(stderr, "cannot write %s\n", argv[3]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
