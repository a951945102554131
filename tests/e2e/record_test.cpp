// The recorder, run whole: its files decoded again and held against a headless run
// of the intro, the sound against the pictures, and its failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "intro_assets.h"
#include "run_program.h"
#include "video_file.h"

namespace {

constexpr double kFrameSeconds = 1001.0 / 60000.0;
constexpr double kTickSeconds = 1.0 / 70.086;  // the intro's frame tick in text-mode refresh
constexpr double kOnsetSlack = 0.002;

uint64_t Fnv(const std::vector<uint8_t>& rgb) {
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t v : rgb) hash = (hash ^ v) * 1099511628211ull;
  return hash;
}

// R, G, B of a B,G,R,0 frame, row by row.
std::vector<uint8_t> Rgb(const e2e::Picture& p) {
  std::vector<uint8_t> rgb(static_cast<size_t>(p.width) * p.height * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* px = &p.planes[0][static_cast<size_t>(y) * p.strides[0]];
    for (int x = 0; x < p.width; ++x, px += 4, out += 3) out[0] = px[2], out[1] = px[1], out[2] = px[0];
  }
  return rgb;
}

// A palette PNG dump read as R, G, B.
std::vector<uint8_t> ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

// The file names in a directory.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class Recorder : public e2e::WithIntroAssets {
 protected:
  static e2e::Result Record(const std::string& dir, std::vector<std::string> args) {
    return e2e::Run(PIM_RECORD, dir, {}, 900, {}, args);
  }
};

// Retrace number, time and picture hash from a headless run's retrace log.
struct RetraceLine {
  uint32_t retrace;
  long long ns;
  uint64_t hash;
};

TEST_F(Recorder, LosslessFramesAreExactlyWhatTheDisplayShowedAtEachRetrace) {
  const std::string dir = Workdir(/*noSound=*/true);
  // The black start, the band, the blocks, the streaks and the last frame.
  const std::vector<uint32_t> dumps = {0, 300, 700, 870, 1000};
  e2e::Result run = e2e::Run(PIM_PROGRAM, dir,
                             {{"PIM_HOST", "headless"},
                              {"PIM_VIRTUAL_TIME", "1"},
                              {"PIM_RETRACE_LOG", dir + "/retraces.log"},
                              {"PIM_DUMP_RETRACES", "0,300,700,870,1000"},
                              {"PIM_DUMP_DIR", dir}},
                             /*timeoutSeconds=*/600);  // a sanitizer build on a busy machine
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<RetraceLine> log;
  {
    std::ifstream in(dir + "/retraces.log");
    RetraceLine l;
    std::string hash;
    while (in >> l.retrace >> l.ns >> hash) {
      l.hash = std::stoull(hash, nullptr, 16);
      log.push_back(l);
    }
  }
  ASSERT_GT(log.size(), 1000u);

  // Without the music mixed the kit keeps its time exactly as the headless run's
  // "No Sound" does, so every frame must match.
  e2e::Result rec = Record(dir, {"--lossless", "--no-sound", "out.mkv"});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  EXPECT_EQ(rec.err, "");  // no progress bar when standard error is not a terminal
  std::map<uint32_t, std::vector<uint8_t>> dumped;
  for (uint32_t n : dumps) dumped[n] = ReadPng(dir + "/retrace-" + std::to_string(n) + ".png");

  e2e::VideoInfo info;
  std::string error;
  size_t frames = 0, hashMismatches = 0;
  bool ordered = true;
  ASSERT_TRUE(e2e::ReadVideo(
      dir + "/out.mkv", &info,
      [&](const e2e::Picture& p) {
        ASSERT_TRUE(p.rgb);
        ASSERT_EQ(p.width, 640);
        ASSERT_EQ(p.height, 480);
        if (p.pts != static_cast<int64_t>(frames)) ordered = false;
        const std::vector<uint8_t> rgb = Rgb(p);
        if (frames < log.size() && Fnv(rgb) != log[frames].hash) ++hashMismatches;
        auto d = dumped.find(static_cast<uint32_t>(frames));
        if (d != dumped.end()) {
          ASSERT_EQ(d->second.size(), rgb.size()) << "dump of retrace " << frames;
          size_t differing = 0;
          for (size_t i = 0; i < rgb.size(); i += 3)
            if (std::memcmp(&rgb[i], &d->second[i], 3) != 0) ++differing;
          EXPECT_EQ(differing, 0u) << "retrace " << frames;
        }
        ++frames;
      },
      &error))
      << error;
  EXPECT_EQ(info.container, "matroska,webm");
  EXPECT_EQ(info.videoCodec, "ffv1");
  EXPECT_EQ(info.audioCodec, "flac");
  // Matroska keeps the frame time in whole nanoseconds.
  EXPECT_NEAR(static_cast<double>(info.frameRateNum) / info.frameRateDen, 60000.0 / 1001.0, 1e-4);
  EXPECT_EQ(frames, log.size());
  EXPECT_EQ(hashMismatches, 0u);
  EXPECT_TRUE(ordered);

  // --no-sound: a silent sound track, exactly as long as the pictures.
  std::vector<float> sound;
  int rate = 0;
  ASSERT_TRUE(e2e::ReadSound(dir + "/out.mkv", &sound, &rate, &error)) << error;
  EXPECT_EQ(rate, 48000);
  EXPECT_NEAR(static_cast<double>(sound.size() / 2), frames * kFrameSeconds * 48000, 2.0);
  float peak = 0;
  for (float s : sound) peak = std::max(peak, std::fabs(s));
  EXPECT_EQ(peak, 0.0f);
}

// The other scaling modes, losslessly: "whole" at 1000x700 is the 640x480 recording
// framed in black, "stretch" to 1280x480 each of its columns twice, frame by frame.
TEST_F(Recorder, ScaleModesFrameTheSamePictures) {
  const std::string dir = Workdir(/*noSound=*/true);
  struct Frames {
    std::vector<uint64_t> hashes;  // of the 640x480 picture each frame holds
    size_t badBorders = 0, badColumns = 0;
    size_t seen = 0;
  };
  auto read = [&](const std::vector<std::string>& options, const std::string& name, Frames* f) {
    std::vector<std::string> args = {"--lossless", "--no-sound", "--to", "13"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(name);
    const e2e::Result rec = Record(dir, args);
    ASSERT_EQ(rec.exitCode, 0) << rec.err;
    e2e::VideoInfo info;
    std::string error;
    ASSERT_TRUE(e2e::ReadVideo(
        dir + "/" + name, &info,
        [&](const e2e::Picture& p) {
          // Every fifth frame is checked: the pictures change at most every few.
          if (f->seen++ % 5 != 0) return;
          const std::vector<uint8_t> rgb = Rgb(p);
          std::vector<uint8_t> picture(640 * 480 * 3);
          if (p.width == 1000) {  // whole: the picture at (180, 110), black around it
            for (int y = 0; y < 700; ++y)
              for (int x = 0; x < 1000; ++x) {
                const uint8_t* px = &rgb[(static_cast<size_t>(y) * 1000 + x) * 3];
                if (x >= 180 && x < 820 && y >= 110 && y < 590)
                  std::memcpy(&picture[((y - 110) * 640 + x - 180) * 3], px, 3);
                else if (px[0] || px[1] || px[2])
                  ++f->badBorders;
              }
          } else if (p.width == 1280) {  // stretch: every column twice
            for (int y = 0; y < 480; ++y)
              for (int x = 0; x < 640; ++x) {
                const uint8_t* px = &rgb[(static_cast<size_t>(y) * 1280 + 2 * x) * 3];
                if (std::memcmp(px, px + 3, 3) != 0) ++f->badColumns;
                std::memcpy(&picture[(y * 640 + x) * 3], px, 3);
              }
          } else {
            picture = rgb;
          }
          f->hashes.push_back(Fnv(picture));
        },
        &error))
        << error;
  };
  Frames plain, whole, stretch;
  read({}, "plain.mkv", &plain);
  read({"--scale", "whole", "--size", "1000x700"}, "whole.mkv", &whole);
  read({"--scale", "stretch", "--size", "1280x480"}, "stretch.mkv", &stretch);
  // The first 13 s hold the black start and the first reveals: several pictures.
  EXPECT_GT(std::set<uint64_t>(plain.hashes.begin(), plain.hashes.end()).size(), 3u);
  EXPECT_EQ(whole.hashes, plain.hashes);
  EXPECT_EQ(whole.badBorders, 0u);
  EXPECT_EQ(stretch.hashes, plain.hashes);
  EXPECT_EQ(stretch.badColumns, 0u);
}

TEST_F(Recorder, NoSoundCardForLiveRunsStillRecordsTheMusic) {
  const std::string dir = Workdir(/*noSound=*/true);
  e2e::Result rec = Record(dir, {"--lossless", "--size", "160x120", "music.mkv"});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  e2e::VideoInfo info;
  std::string error;
  size_t frames = 0;
  ASSERT_TRUE(e2e::ReadVideo(
      dir + "/music.mkv", &info, [&](const e2e::Picture&) { ++frames; }, &error))
      << error;
  std::vector<float> sound;
  int rate = 0;
  ASSERT_TRUE(e2e::ReadSound(dir + "/music.mkv", &sound, &rate, &error)) << error;
  EXPECT_GT(frames, 1000u);
  EXPECT_NEAR(static_cast<double>(sound.size() / 2), frames * kFrameSeconds * 48000, 2.0);
  float peak = 0;
  for (float s : sound) peak = std::max(peak, std::fabs(s));
  EXPECT_GT(peak, 0.1f);
}

// Frames where the picture changes after standing still for a while: the reveals.
// change[f] is the mean luma change from frame f - 1 to frame f. The narrowest, darkest
// panel changes the mean by about a quarter of a level; a still picture by nothing.
std::vector<int64_t> RevealFrames(const std::vector<double>& change) {
  std::vector<int64_t> found;
  int64_t still = 0;
  for (size_t f = 1; f < change.size(); ++f) {
    if (change[f] > 0.1) {
      if (still >= 20) found.push_back(static_cast<int64_t>(f));
      still = 0;
    } else {
      ++still;
    }
  }
  return found;
}

// The first moment near `around` (seconds) where the sound gets loud: the start of
// the 1 ms block whose level first reaches half the loudest block within 80 ms.
double Onset(const std::vector<float>& sound, int rate, double around) {
  const int block = rate / 1000;
  const int64_t from = std::max<int64_t>(0, static_cast<int64_t>((around - 0.08) * rate) / block);
  const int64_t to = std::min<int64_t>(static_cast<int64_t>(sound.size() / 2) / block,
                                       static_cast<int64_t>((around + 0.08) * rate) / block);
  std::vector<double> level;
  for (int64_t b = from; b < to; ++b) {
    double sum = 0;
    for (int64_t i = b * block; i < (b + 1) * block; ++i)
      sum += sound[i * 2] * sound[i * 2] + sound[i * 2 + 1] * sound[i * 2 + 1];
    level.push_back(sum);
  }
  const double loudest = *std::max_element(level.begin(), level.end());
  for (size_t i = 0; i < level.size(); ++i)
    if (level[i] >= loudest / 4) return static_cast<double>((from + static_cast<int64_t>(i)) * block) / rate;
  return -1;
}

TEST_F(Recorder, DefaultFileIsSharpFlaggedAndInSync) {
  const std::string dir = Workdir(/*noSound=*/false);  // no PIM.CFG: the detected card, and no set-up screen
  e2e::Result rec = Record(dir, {});
  ASSERT_EQ(rec.exitCode, 0) << rec.err;
  EXPECT_FALSE(Exists(dir + "/PIM.CFG"));  // nothing written beside the video
  ASSERT_TRUE(Exists(dir + "/VUNT.mp4"));
  // The same run losslessly: what the display showed, frame by frame.
  e2e::Result exact = Record(dir, {"--lossless", "exact.mkv"});
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  // Every frame's hash, and the pictures of every 47th.
  std::vector<uint64_t> truthHash;
  std::map<size_t, std::vector<uint8_t>> truth;
  e2e::VideoInfo exactInfo;
  std::string error;
  ASSERT_TRUE(e2e::ReadVideo(
      dir + "/exact.mkv", &exactInfo,
      [&](const e2e::Picture& p) {
        std::vector<uint8_t> rgb = Rgb(p);
        truthHash.push_back(Fnv(rgb));
        if ((truthHash.size() - 1) % 47 == 0) truth[truthHash.size() - 1] = std::move(rgb);
      },
      &error))
      << error;

  e2e::VideoInfo info;
  std::vector<double> change;  // mean luma change in the 1440x1080 box from the frame before
  std::vector<uint8_t> lastBox;
  int worstBar = 0, worstColour = 0;
  std::string worstAt;
  size_t frames = 0, coloursChecked = 0;
  ASSERT_TRUE(e2e::ReadVideo(
      dir + "/VUNT.mp4", &info,
      [&](const e2e::Picture& p) {
        ASSERT_FALSE(p.rgb);
        ASSERT_EQ(p.width, 1920);
        ASSERT_EQ(p.height, 1080);
        std::vector<uint8_t> box(1440 * 1080);
        for (int y = 0; y < 1080; ++y)
          std::memcpy(&box[y * 1440], &p.planes[0][y * p.strides[0] + 240], 1440);
        double sum = 0;
        if (!lastBox.empty())
          for (size_t i = 0; i < box.size(); ++i) sum += std::abs(int(box[i]) - int(lastBox[i]));
        change.push_back(sum / static_cast<double>(box.size()));
        lastBox = std::move(box);
        // Bars: limited-range black (the codec's deblocking may touch the three
        // pixels next to the picture).
        for (int y = 0; y < 1080; y += 7)
          for (int x : {0, 100, 236, 1683, 1800, 1919}) {
            worstBar = std::max(worstBar, std::abs(p.planes[0][y * p.strides[0] + x] - 16));
            worstBar = std::max(worstBar, std::abs(p.planes[1][(y / 2) * p.strides[1] + x / 2] - 128));
            worstBar = std::max(worstBar, std::abs(p.planes[2][(y / 2) * p.strides[2] + x / 2] - 128));
          }
        // Colours: in the middle of every 8x8 block of one colour on the display (the
        // picture's flat areas, where no coding of an edge reaches), the decoded
        // BT.709 limited-range YUV gives back the window's RGB.
        // Colours are checked on still pictures (as on the previous ten frames).
        bool still = frames >= 10 && truth.count(frames);
        for (size_t back = 1; still && back <= 10; ++back)
          still = truthHash[frames - back] == truthHash[frames];
        if (still) {
          const std::vector<uint8_t>& t = truth[frames];
          for (int sy = 0; sy + 8 <= 480; sy += 4)
            for (int sx = 0; sx + 8 <= 640; sx += 4) {
              bool flat = true;
              for (int dy = 0; dy < 8 && flat; ++dy)
                for (int dx = 0; dx < 8 && flat; ++dx)
                  flat = std::memcmp(&t[((sy + dy) * 640 + sx + dx) * 3], &t[(sy * 640 + sx) * 3], 3) == 0;
              if (!flat) continue;
              // The middle of the block at 2.25x.
              const int x = 240 + static_cast<int>((sx + 4) * 2.25), y = static_cast<int>((sy + 4) * 2.25);
              const double Y = (p.planes[0][y * p.strides[0] + x] - 16) / 219.0;
              const double Cb = (p.planes[1][(y / 2) * p.strides[1] + x / 2] - 128) / 224.0;
              const double Cr = (p.planes[2][(y / 2) * p.strides[2] + x / 2] - 128) / 224.0;
              const double rgb[3] = {Y + 1.5748 * Cr, Y - 0.1873 * Cb - 0.4681 * Cr, Y + 1.8556 * Cb};
              for (int k = 0; k < 3; ++k) {
                const int got = static_cast<int>(std::lround(std::clamp(rgb[k], 0.0, 1.0) * 255));
                const int off = std::abs(got - t[(sy * 640 + sx) * 3 + k]);
                if (off > worstColour) {
                  worstColour = off;
                  worstAt = "frame " + std::to_string(frames) + " block " + std::to_string(sx) + "," +
                            std::to_string(sy) + " channel " + std::to_string(k);
                }
              }
              ++coloursChecked;
            }
        }
        ++frames;
      },
      &error))
      << error;
  EXPECT_EQ(info.container, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_EQ(info.videoCodec, "h264");
  EXPECT_EQ(info.audioCodec, "aac");
  EXPECT_TRUE(info.bt709);
  EXPECT_TRUE(info.limitedRange);
  EXPECT_EQ(info.sampleRate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(frames, truthHash.size());  // one frame per retrace, whatever the codec
  EXPECT_LE(worstBar, 2);
  EXPECT_GT(coloursChecked, 200u);
  EXPECT_LE(worstColour, 3) << worstAt;

  // Sync: the reveals at rows 6, 12, 18, 24 and the break at row 30 are the last
  // five times the picture changes after standing still. None may show before its
  // sound. The intro sees a row at its next frame tick (70.086 Hz) and the monitor
  // shows that frame at its next refresh (59.94 Hz), so a reveal trails its sound
  // by at most one tick period plus one refresh period, depending on how the three
  // clocks fall against each other; the onset search adds up to 2 ms either way.
  std::vector<int64_t> reveals = RevealFrames(change);
  ASSERT_GE(reveals.size(), 5u);
  reveals.erase(reveals.begin(), reveals.end() - 5);
  std::vector<float> sound;
  int rate = 0;
  ASSERT_TRUE(e2e::ReadSound(dir + "/VUNT.mp4", &sound, &rate, &error)) << error;
  for (int64_t f : reveals) {
    const double shown = f * kFrameSeconds;
    const double heard = Onset(sound, rate, shown);
    EXPECT_GE(shown - heard, -kOnsetSlack) << "frame " << f << " at " << shown << " s, sound at " << heard;
    EXPECT_LE(shown - heard, kTickSeconds + kFrameSeconds + kOnsetSlack)
        << "frame " << f << " at " << shown << " s, sound at " << heard;
    std::printf("reveal frame %lld at %.4f s, sound at %.4f s (%+.1f ms)\n", static_cast<long long>(f), shown,
                heard, (shown - heard) * 1000);
  }
}

TEST_F(Recorder, ErrorsLeaveNoFileAndSayWhy) {
  const std::string dir = Workdir(/*noSound=*/true);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;
  } cases[] = {
      {{"/nonexistent-dir/out.mp4"}, 4, "cannot write /nonexistent-dir/out.mp4"},
      {{"out.avi"}, 1, "unknown file type"},
      {{"--lossless", "out.mp4"}, 1, ".mkv"},
      {{"--video-codec", "no-such-codec", "out.mp4"}, 4, "not available"},
      {{"--audio-codec", "libfdk_aac", "out.mp4"}, 4, "not available"},
      {{"--audio-codec", "flac", "out.webm"}, 4, "cannot hold"},
      {{"--audio-codec", "h264", "out.mp4"}, 4, "\"h264\" is a video codec, not an audio one"},
      {{"--preset", "nosuch", "out.mp4"}, 1, "--preset nosuch"},
      {{"--lossless", "--video-codec", "h264", "out.mkv"}, 1, "ffv1"},
      {{"--size", "641x480", "out.mp4"}, 1, "even"},
      {{"--size", "big", "out.mp4"}, 1, "WIDTHxHEIGHT"},
      {{"--frobnicate"}, 1, "unknown option"},
  };
  for (const Case& c : cases) {
    e2e::Result r = Record(dir, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A full disk: the file size limit makes writes fail part-way.
  e2e::Result full = e2e::Run("/bin/sh", dir, {}, 600, {},
                              {"-c", std::string("ulimit -f 200; exec ") + PIM_RECORD + " full.mp4"});
  EXPECT_EQ(full.exitCode, 4) << full.err;
  EXPECT_NE(full.err.find("cannot write"), std::string::npos) << full.err;
  std::vector<std::string> left = Listing(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PIM.CFG", "VUNT.XM", "ZOK.PCX"}));
}

TEST_F(Recorder, IntroFailuresLeaveNoFile) {
  struct Case {
    const char* file;
    std::string bytes;  // what the file holds; empty: removed
    int exitCode;
    std::string says;
  } cases[] = {
      {"ZOK.PCX", "", 2, "cannot use the picture"},
      {"VUNT.XM", "Extended Module: cut short", 255, "MIDAS error"},
  };
  for (const Case& c : cases) {
    const std::string dir = Workdir(/*noSound=*/false);
    if (c.bytes.empty())
      std::remove((dir + "/" + c.file).c_str());
    else
      e2e::WriteFile(dir + "/" + c.file, c.bytes);
    e2e::Result r = Record(dir, {"out.mp4"});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.file << ": " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
    for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find("out.mp4"), std::string::npos) << name;
  }
}

TEST_F(Recorder, HelpAndInterruption) {
  const std::string dir = Workdir(/*noSound=*/true);
  e2e::Result help = Record(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* option : {"--size", "--lossless", "--video-codec", "--audio-codec", "--help"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // What recorders killed outright left: only the old file of a process that is gone
  // is removed when the next recording of the same file starts.
  auto gonePid = [] {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return std::to_string(pid);
  };
  auto leave = [&dir](const std::string& name, int secondsAgo) {
    e2e::WriteFile(dir + "/" + name, "half a video");
    const timespec when[2] = {{time(nullptr) - secondsAgo, 0}, {time(nullptr) - secondsAgo, 0}};
    utimensat(AT_FDCWD, (dir + "/" + name).c_str(), when, 0);
  };
  const std::string stale = "out.mp4.part-" + gonePid(), fresh = "out.mp4.part-" + gonePid(),
                    running = "out.mp4.part-" + std::to_string(getpid()),
                    other = "other.mp4.part-" + gonePid();
  leave(stale, 120);
  leave(fresh, 0);
  leave(running, 120);
  leave(other, 120);
  std::vector<std::string> kept = {"PIM.CFG", "VUNT.XM", "ZOK.PCX", fresh, running, other};
  std::sort(kept.begin(), kept.end());
  // Stopped half-way (Ctrl+C, a kill, a closed terminal, or a kill sent twice), or
  // with a terminal, while it counts the frames before anything is written: the run
  // stops, says so, the exit code names the signal, and no file is left. (A shell
  // starts background commands with SIGINT ignored, so the single signals come from
  // the test itself.)
  const std::string record = std::string(PIM_RECORD) + " out.mp4";
  struct Stop {
    e2e::SignalAt signal;
    std::string shell;  // else the recorder is run directly
    int exitCode;
  } stops[] = {
      {{SIGINT, 3000}, "", 130},
      {{SIGTERM, 3000}, "", 143},
      {{SIGHUP, 3000}, "", 129},
      {{}, record + " & sleep 3; kill -TERM $!; kill -TERM $!; wait $!", 143},
      {{},
       "script -qec 'exec " + record + "' /dev/null & sleep 0.6; kill -TERM $(pgrep -P $!); wait $!",
       143},
  };
  for (const Stop& stop : stops) {
    const e2e::Result stopped = stop.shell.empty()
                                    ? e2e::Run(PIM_RECORD, dir, {}, 600, stop.signal, {"out.mp4"})
                                    : e2e::Run("/bin/sh", dir, {}, 600, {}, {"-c", stop.shell});
    const std::string how = stop.shell.empty() ? strsignal(stop.signal.signal) : stop.shell;
    EXPECT_EQ(stopped.exitCode, stop.exitCode) << how << ": " << stopped.err;
    EXPECT_NE((stopped.out + stopped.err).find("interrupted"), std::string::npos)
        << how << ": " << stopped.err;
    std::vector<std::string> left = Listing(dir);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept) << how;
  }
  // Started with SIGHUP ignored (nohup): a closed terminal does not stop it.
  e2e::Result keptOn =
      e2e::Run("/bin/sh", dir, {}, 600, {},
               {"-c", std::string("trap '' HUP; ") + PIM_RECORD +
                          " --lossless --size 64x48 --to 5 nohup.mkv & sleep 1; kill -HUP $!; "
                          "wait $!"});
  EXPECT_EQ(keptOn.exitCode, 0) << keptOn.err;
  EXPECT_TRUE(Exists(dir + "/nohup.mkv"));
}

// A module that never reaches the intro's end (one position in its order list): the
// recording stops after a bound taken from the module, with a message and no file;
// --to records the part asked for.
TEST_F(Recorder, MusicThatNeverEndsTheIntroIsBounded) {
  const std::string dir = Workdir(/*noSound=*/true);
  std::string module = e2e::ReadFile(dir + "/VUNT.XM");
  ASSERT_GT(module.size(), 66u);
  module[64] = 1, module[65] = 0;  // song length 1
  e2e::WriteFile(dir + "/VUNT.XM", module);

  e2e::Result endless = Record(dir, {"--lossless", "--size", "64x48", "out.mkv"});
  EXPECT_EQ(endless.exitCode, 2) << endless.err;
  EXPECT_NE(endless.err.find("never reaches the intro's end"), std::string::npos) << endless.err;
  EXPECT_NE(endless.err.find("--to"), std::string::npos) << endless.err;
  for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find("out.mkv"), std::string::npos) << name;
  // With a terminal, the run that counts the frames for the progress bar is bounded
  // the same way.
  e2e::Result shown = e2e::Run(
      "/bin/sh", dir, {}, 900, {},
      {"-c", std::string("script -qec '") + PIM_RECORD + " --lossless --size 64x48 out.mkv' /dev/null"});
  EXPECT_EQ(shown.exitCode, 2) << shown.out;
  EXPECT_NE(shown.out.find("never reaches the intro's end"), std::string::npos) << shown.out;

  e2e::Result part = Record(dir, {"--lossless", "--size", "64x48", "--to", "2", "out.mkv"});
  ASSERT_EQ(part.exitCode, 0) << part.err;
  e2e::VideoInfo info;
  std::string error;
  int frames = 0;
  ASSERT_TRUE(e2e::ReadVideo(
      dir + "/out.mkv", &info, [&](const e2e::Picture&) { ++frames; }, &error))
      << error;
  EXPECT_GE(frames, 120);  // 2 s at 60000/1001 Hz, and the frame that was running
  EXPECT_LE(frames, 125);

  for (const char* bad : {"0", "-1", "soon", "1e9"}) {
    e2e::Result r = Record(dir, {"--to", bad, "out.mkv"});
    EXPECT_EQ(r.exitCode, 1) << bad;
    EXPECT_NE(r.err.find("--to"), std::string::npos) << r.err;
  }
}

// An output given as a symbolic link (to a file that is there, or not yet) is
// written through it, as the other outputs are: the link stays a link, and the file
// it leads to holds the video.
TEST_F(Recorder, AnOutputGivenAsALinkIsWrittenThroughIt) {
  const std::string dir = Workdir(/*noSound=*/true);
  ASSERT_EQ(mkdir((dir + "/videos").c_str(), 0755), 0);
  e2e::WriteFile(dir + "/videos/old.mkv", "an older video");
  ASSERT_EQ(symlink("videos/old.mkv", (dir + "/to-old.mkv").c_str()), 0);
  ASSERT_EQ(symlink("videos/new.mkv", (dir + "/to-new.mkv").c_str()), 0);
  for (const char* name : {"to-old.mkv", "to-new.mkv"}) {
    SCOPED_TRACE(name);
    const e2e::Result r = Record(dir, {"--lossless", "--size", "64x48", "--to", "1", name});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat info;
    ASSERT_EQ(lstat((dir + "/" + name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
    e2e::VideoInfo video;
    std::string error;
    int frames = 0;
    EXPECT_TRUE(e2e::ReadVideo(
        dir + "/" + name, &video, [&](const e2e::Picture&) { ++frames; }, &error))
        << error;
    EXPECT_GE(frames, 60);
  }
  std::vector<std::string> videos = Listing(dir + "/videos");
  std::sort(videos.begin(), videos.end());
  EXPECT_EQ(videos, (std::vector<std::string>{"new.mkv", "old.mkv"}));
}

}  // namespace

namespace {

// A lossless recording as the section tests compare it: each frame's hash and the
// sound's samples (interleaved stereo).
struct Recording {
  std::vector<uint64_t> frames;
  std::vector<float> sound;
  int rate = 0;
};

bool ReadRecording(const std::string& path, Recording* out, std::string* error) {
  e2e::VideoInfo info;
  return e2e::ReadVideo(
             path, &info, [&](const e2e::Picture& p) { out->frames.push_back(Fnv(Rgb(p))); }, error) &&
         e2e::ReadSound(path, &out->sound, &out->rate, error);
}

// A section (--from, --to) is reached the way a seek is: its frames are a whole
// recording's frames from that moment on, and so is its sound, past its first
// 10 ms, within a few samples of where the whole recording has it.
TEST_F(Recorder, ASectionIsTheWholeRecordingFromThatMoment) {
  const std::string dir = Workdir(/*noSound=*/true);
  ASSERT_EQ(Record(dir, {"--lossless", "whole.mkv"}).exitCode, 0);
  Recording wholeRecording;
  std::string error;
  ASSERT_TRUE(ReadRecording(dir + "/whole.mkv", &wholeRecording, &error)) << error;
  const std::vector<uint64_t>& whole = wholeRecording.frames;
  const std::vector<float>& wholeSound = wholeRecording.sound;
  const int rate = wholeRecording.rate;
  ASSERT_GT(whole.size(), 900u);

  struct Case {
    std::vector<std::string> range;
    double from, to;  // to 0: the intro's end
  };
  const Case cases[] = {
      {{"--from", "3", "--to", "6"}, 3, 6},              // the band coming
      {{"--from", "9.5", "--to", "12.25"}, 9.5, 12.25},  // the blocks
      {{"--from", "14.2"}, 14.2, 0},                     // the glitch to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    std::vector<std::string> args = c.range;
    args.insert(args.end(), {"--lossless", "section.mkv"});
    const e2e::Result r = Record(dir, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Recording sectionRecording;
    ASSERT_TRUE(ReadRecording(dir + "/section.mkv", &sectionRecording, &error)) << error;
    const std::vector<uint64_t>& section = sectionRecording.frames;
    const std::vector<float>& sound = sectionRecording.sound;
    // Where it starts in the whole recording: the first retrace at or after the moment.
    const size_t first = static_cast<size_t>(std::ceil(c.from / kFrameSeconds - 1e-6));
    const size_t last = c.to > 0 ? static_cast<size_t>(std::ceil(c.to / kFrameSeconds)) : whole.size();
    ASSERT_LT(first, whole.size());
    EXPECT_NEAR(static_cast<double>(section.size()), static_cast<double>(last - first), 2.0);
    // Many frames look alike (a still picture): the start is where the whole section
    // matches, near the moment.
    size_t start = first, differing = section.size() + 1;
    for (size_t k = first > 3 ? first - 3 : 0; k <= first + 3; ++k) {
      size_t count = 0;
      for (size_t i = 0; i < section.size(); ++i)
        if (k + i >= whole.size() || section[i] != whole[k + i]) ++count;
      if (count < differing) differing = count, start = k;
    }
    EXPECT_NEAR(static_cast<double>(start), static_cast<double>(first), 1.0);
    EXPECT_EQ(differing, 0u) << "of " << section.size() << " frames from whole frame " << start;

    // The whole recording's sound at the section's first frame, then the best match
    // within a few samples of it.
    const int64_t expected = std::llround(static_cast<double>(start) * kFrameSeconds * rate);
    const size_t skip = static_cast<size_t>(rate / 100);  // the first 10 ms
    const size_t span = std::min<size_t>(sound.size() / 2, static_cast<size_t>(rate) * 2) - skip;
    double best = 1e9;
    int64_t bestShift = 0;
    for (int64_t shift = -4; shift <= 4; ++shift) {
      double worst = 0;
      for (size_t i = 0; i < span * 2; ++i) {
        const int64_t w = (expected + shift + static_cast<int64_t>(skip)) * 2 + static_cast<int64_t>(i);
        if (w < 0 || w >= static_cast<int64_t>(wholeSound.size())) {
          worst = 1e9;
          break;
        }
        worst = std::max(worst, static_cast<double>(std::fabs(sound[skip * 2 + i] - wholeSound[w])));
      }
      if (worst < best) best = worst, bestShift = shift;
    }
    EXPECT_LE(best, 2.0 / 32768) << "best at a shift of " << bestShift << " samples";
    float peak = 0;
    for (size_t i = skip * 2; i < sound.size(); ++i) peak = std::max(peak, std::fabs(sound[i]));
    EXPECT_GT(peak, 0.01f) << "the section has its music";
  }
}

// A section ends where a recording with the same --to ends, and holds exactly the
// whole recording's frames from its first retrace to its last, and their sound
// sample for sample, the last frame's included.
TEST_F(Recorder, ASectionIsExactlyItsSpanOfTheWholeRecording) {
  const std::string dir = Workdir(/*noSound=*/true);
  ASSERT_EQ(Record(dir, {"--lossless", "--to", "15", "whole.mkv"}).exitCode, 0);
  Recording wholeRecording;
  std::string error;
  ASSERT_TRUE(ReadRecording(dir + "/whole.mkv", &wholeRecording, &error)) << error;
  const std::vector<uint64_t>& whole = wholeRecording.frames;
  const std::vector<float>& wholeSound = wholeRecording.sound;
  const int rate = wholeRecording.rate;
  const double perFrame = kFrameSeconds * rate;

  const struct { double from, to; } cases[] = {{0, 7}, {5, 7}, {12.5, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    char from[32], to[32];
    std::snprintf(from, sizeof from, "%g", c.from);
    std::snprintf(to, sizeof to, "%g", c.to);
    const e2e::Result r = Record(dir, {"--lossless", "--from", from, "--to", to, "section.mkv"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Recording sectionRecording;
    ASSERT_TRUE(ReadRecording(dir + "/section.mkv", &sectionRecording, &error)) << error;
    const std::vector<uint64_t>& section = sectionRecording.frames;
    const std::vector<float>& sound = sectionRecording.sound;

    // The last frame is the one a whole recording to the same moment ends with.
    const int64_t end = static_cast<int64_t>(std::ceil(c.to / kFrameSeconds));
    const int64_t first = end - static_cast<int64_t>(section.size());
    ASSERT_LE(end, static_cast<int64_t>(whole.size()));
    EXPECT_NEAR(static_cast<double>(first), c.from / kFrameSeconds, 1.0) << section.size() << " frames";
    ASSERT_GE(first, 0);
    for (size_t i = 0; i < section.size(); ++i)
      ASSERT_EQ(section[i], whole[static_cast<size_t>(first) + i]) << "frame " << i << " of the section";

    // The sound starts where the first frame's does in the whole recording (within
    // the sample its period's start is rounded to) and goes on to the end of the
    // last frame's period, every sample the whole recording's.
    const size_t samples = sound.size() / 2;
    ASSERT_NEAR(static_cast<double>(samples), static_cast<double>(section.size()) * perFrame, 1.0);
    int64_t at = -1;
    for (int64_t shift = -1; shift <= 1 && at < 0; ++shift) {
      const int64_t start = std::llround(static_cast<double>(first) * perFrame) + shift;
      if (start < 0 || (start + static_cast<int64_t>(samples)) * 2 > static_cast<int64_t>(wholeSound.size()))
        continue;
      if (std::equal(sound.begin(), sound.end(), wholeSound.begin() + start * 2)) at = start;
    }
    EXPECT_GE(at, 0) << "the sound is not the whole recording's";
    // Music up to the end: the last frame's sound is not silence.
    float peak = 0;
    for (size_t i = sound.size() - std::min<size_t>(sound.size(), 2 * 400); i < sound.size(); ++i)
      peak = std::max(peak, std::fabs(sound[i]));
    EXPECT_GT(peak, 0.001f) << "the last frame's sound";
  }
}

TEST_F(Recorder, ASectionStartingPastTheIntrosEndIsRefused) {
  const std::string dir = Workdir(true);
  const e2e::Result r = Record(dir, {"--from", "100", "out.mkv"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("--from 100: the intro ends"), std::string::npos) << r.err;
  std::vector<std::string> left = Listing(dir);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PIM.CFG", "VUNT.XM", "ZOK.PCX"}));
}

TEST_F(Recorder, ASectionThatEndsBeforeItStartsIsRefused) {
  const std::string dir = Workdir(true);
  const e2e::Result r = Record(dir, {"--from", "5", "--to", "4", "out.mkv"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("--from"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(dir + "/out.mkv"));
  EXPECT_EQ(Record(dir, {"--from", "soon", "out.mkv"}).exitCode, 1);
}

}  // namespace
