// measure_tune MODULE [WAV]: prints when the song reaches the orders and rows the
// intro follows, and its peak level; with WAV also renders the intro to that file.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "assets/measure.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure_tune MODULE [WAV]\n");
    return 2;
  }
  // Reads the whole file; an empty file gives an empty module, which the loader then rejects.
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), {});
  // A file that cannot be opened leaves failbit set and eofbit clear, so it is reported here.
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  try {
    // A module libopenmpt cannot load throws, which ends up in the catch below.
    const assets::TuneMeasure m = assets::MeasureTune(module, 90.0);
    std::printf("loader messages: %s\n", m.log.empty() ? "(none)" : m.log.c_str());
    std::printf("orders: %d, rows:", m.orders);
    for (int r : m.rowsAtOrder) std::printf(" %d", r);
    std::printf("\norder 1 at %.3f s, order 2 at %.3f s\n", m.order1, m.order2);
    for (int i = 0; i < 6; ++i) std::printf("order 2 row %d at %.3f s\n", assets::kMarkRows[i], m.rows[i]);
    // rows[5] is the time of kMarkRows[5], row 62 of order 2.
    std::printf("intro length (to order 2 row 62): %.3f s\n", m.rows[5]);
    std::printf("one pass of the song: %.3f s\n", m.songSeconds);
    std::printf("peak over 90 s: %.4f (%.2f dBFS) at %.3f s\n", m.peak, 20 * std::log10(m.peak), m.peakSeconds);
    if (argc > 2) {
      // One pass plus 20 s, so the file also holds the start of the loop.
      const std::vector<uint8_t> wav = assets::RenderWav(module, m.songSeconds + 20);
      std::ofstream(argv[2], std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                                     static_cast<std::streamsize>(wav.size()));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
