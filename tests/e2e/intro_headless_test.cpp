// The built intro, run whole in the headless host with virtual time.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "intro_assets.h"
#include "palette_png.h"
#include "pc/vga.h"
#include "picture/pcx_object.h"
#include "run_program.h"

namespace {

const std::string kClosing =
    "Om 5 Minuter Kommer Str\xF6mmen Tillbaka...\n[L\xE4s 5 timmar]...\nDAVEVAR - [Blorvak]\n";

struct FrameLine {
  uint32_t frame, tick, position, pattern, row;
  int stage, revealStep, glitch;
};

std::vector<FrameLine> ReadLog(const std::string& path) {
  std::vector<FrameLine> lines;
  std::ifstream in(path);
  FrameLine l;
  while (in >> l.frame >> l.tick >> l.position >> l.pattern >> l.row >> l.stage >> l.revealStep >> l.glitch)
    lines.push_back(l);
  return lines;
}

class IntroRun : public e2e::WithIntroAssets {
 protected:
  // A fresh working directory with the generated assets and, unless told
  // otherwise, a "No Sound" set-up.
  static std::string Workdir(bool withConfig = true) { return WithIntroAssets::Workdir(withConfig); }

  static e2e::Result RunIntro(const std::string& dir, std::map<std::string, std::string> env = {}) {
    env["PIM_HOST"] = "headless";
    env["PIM_VIRTUAL_TIME"] = "1";
    return e2e::Run(PIM_PROGRAM, dir, env);
  }
};

TEST_F(IntroRun, PlaysTheWholeTimelineAndPrintsTheClosingMessage) {
  std::string dir = Workdir();
  e2e::Result r = RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kClosing);  // exactly these bytes, nothing else

  std::vector<FrameLine> log = ReadLog(dir + "/frames.log");
  ASSERT_GT(log.size(), 100u);
  EXPECT_EQ(log.front().stage, 0);
  // The song plays positions 0, 1, 2: the stage follows the position, the blocks
  // follow rows 6, 12, 18, 24 of position 2, the glitch starts at row 30, and the
  // intro ends in the first frame that sees row 62.
  bool glitch = false;
  for (const FrameLine& l : log) {
    ASSERT_LE(l.position, 2u) << "frame " << l.frame;
    EXPECT_EQ(l.stage, int(l.position)) << "frame " << l.frame;
    int blocks = 0;
    if (l.position == 2)
      for (uint32_t threshold : {6u, 12u, 18u, 24u}) blocks += l.row >= threshold;
    EXPECT_EQ(l.revealStep, blocks) << "frame " << l.frame;
    glitch = glitch || (l.position == 2 && l.row >= 30);
    EXPECT_EQ(l.glitch, glitch ? 1 : 0) << "frame " << l.frame;
  }
  EXPECT_EQ(log.back().position, 2u);
  EXPECT_GE(log.back().row, 62u);
  EXPECT_LT(log[log.size() - 2].row, 62u);
  // One frame per tick: the loop does not fall behind in virtual time.
  EXPECT_EQ(log.back().tick, log.back().frame);
}

TEST_F(IntroRun, FrameInStage2ShowsThePictureOnlyInsideTheRevealedRectangles) {
  std::string dir = Workdir();
  e2e::Result first = RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}});
  ASSERT_EQ(first.exitCode, 0);
  uint32_t chosen = 0;
  for (const FrameLine& l : ReadLog(dir + "/frames.log"))
    if (l.stage == 2 && l.revealStep == 2) chosen = l.frame;  // four rectangles shown
  ASSERT_NE(chosen, 0u);

  // The run is deterministic: the same frame number is the same frame again.
  e2e::Result second = RunIntro(dir, {{"PIM_DUMP_FRAMES", std::to_string(chosen)}, {"PIM_DUMP_DIR", dir}});
  ASSERT_EQ(second.exitCode, 0);
  std::vector<uint8_t> pixels, colours;
  ASSERT_TRUE(e2e::ReadPalettePng(dir + "/frame-" + std::to_string(chosen) + ".png", &pixels, &colours));

  PcxObject picture(307200);
  ASSERT_EQ(picture.LoadPcx((dir + "/ZOK.PCX").c_str()), 0);
  struct Rect {
    int top, bottom, left, right;
  };
  const Rect shown[] = {{88, 183, 0, 639}, {184, 301, 0, 111}, {184, 301, 112, 169}, {184, 301, 170, 234}};
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      bool inside = false;
      for (const Rect& r : shown) inside |= y >= r.top && y <= r.bottom && x >= r.left && x <= r.right;
      uint8_t expected = inside ? picture.PCXData[y * 640 + x] : 0;
      mismatches += pixels[y * 640 + x] != expected;
    }
  EXPECT_EQ(mismatches, 0);
  ASSERT_EQ(colours.size(), 768u);
  // The picture's levels widened to 8 bits: a few pinned (the picture uses each of
  // them), then every component in its place.
  const uint8_t* const palette = picture.PCXPalette;
  const int kPinned[][2] = {{0, 0}, {1, 4}, {31, 125}, {32, 130}, {63, 255}};
  for (auto [level, eight] : kPinned) {
    const uint8_t* at = std::find(palette, palette + 768, level);
    ASSERT_NE(at, palette + 768) << "no component at level " << level;
    EXPECT_EQ(int(colours[at - palette]), eight) << "level " << level;
  }
  for (int i = 0; i < 768; ++i) ASSERT_EQ(colours[i], pc::DacLevel8(palette[i])) << "component " << i;
}

TEST_F(IntroRun, EscapeEndsTheRunAfterItsFrame) {
  std::string dir = Workdir();
  e2e::Result r = RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}, {"PIM_INPUT", "3000:key=esc"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kClosing);
  std::vector<FrameLine> log = ReadLog(dir + "/frames.log");
  ASSERT_FALSE(log.empty());
  // At about 70 frames a second, 3 s from power-on is a little before frame 210 (the
  // start-up first times the refresh rate, over about half a second): the key is
  // seen at the start of the next frame, which still runs to its end, and nothing
  // runs after it.
  EXPECT_GE(log.back().frame, 170u);
  EXPECT_LE(log.back().frame, 213u);
  EXPECT_EQ(log.back().stage, 0);
}

// Ctrl+C, SIGTERM and a closed terminal (SIGHUP) stop the intro the orderly way, as
// Esc does, at any moment of a run in real time (counted from when it catches them):
// while it starts, reveals and streaks. The exit code says which signal stopped it.
TEST_F(IntroRun, StopSignalsEndTheRunSoonAndTheExitCodeNamesThem) {
  const e2e::SignalAt cases[] = {{SIGTERM, 0},    {SIGHUP, 400},  {SIGINT, 900},
                                 {SIGTERM, 1700}, {SIGHUP, 3100}, {SIGINT, 6500}};
  for (const e2e::SignalAt& c : cases) {
    SCOPED_TRACE(testing::Message() << "signal " << c.signal << " after " << c.afterMs << " ms");
    const std::string dir = Workdir();
    const e2e::Result r = e2e::Run(PIM_PROGRAM, dir, {{"PIM_HOST", "headless"}}, 60, c);
    EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    EXPECT_EQ(r.out, kClosing);
    EXPECT_GE(r.secondsAfterSignal, 0);
    // Start-up (loading the music and the picture, timing the display) runs to its
    // end first, as it does for Esc; that takes over a second in the sanitizer
    // build on a busy machine. Once the frames run, the stop comes within a second.
    EXPECT_LT(r.secondsAfterSignal, c.afterMs < 1500 ? 3.0 : 1.0);
  }
}

// Started with SIGHUP ignored (nohup), the intro plays on when the terminal closes.
TEST_F(IntroRun, AnIgnoredHangUpStaysIgnored) {
  const std::string dir = Workdir();
  const std::string script = std::string("trap '' HUP; ") + PIM_PROGRAM +
                             " & sleep 1.5; kill -HUP $!; sleep 2; kill -0 $! && echo alive >&2; "
                             "kill -TERM $!; wait $!";
  const e2e::Result r = e2e::Run("/bin/sh", dir, {{"PIM_HOST", "headless"}}, 60, {}, {"-c", script});
  EXPECT_NE(r.err.find("alive"), std::string::npos) << r.err;
  EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
  EXPECT_EQ(r.out, kClosing);
}

// A blocked or ignored SIGSEGV survives exec: the write tracking's caught writes
// must still reach its handler, and the run be the same as any other.
TEST_F(IntroRun, StartedWithSegvBlockedOrIgnoredItPlaysToTheEnd) {
  const std::string straight = Workdir();
  e2e::Result r = RunIntro(straight, {{"PIM_FRAME_LOG", straight + "/frames.log"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (bool block : {true, false}) {
    SCOPED_TRACE(block ? "blocked" : "ignored");
    sigset_t segv, before;
    sigemptyset(&segv);
    sigaddset(&segv, SIGSEGV);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // Set in this process, inherited by the child it starts.
    if (block)
      pthread_sigmask(SIG_BLOCK, &segv, &before);
    else
      sigaction(SIGSEGV, &ignore, &previous);
    const std::string dir = Workdir();
    r = RunIntro(dir, {{"PIM_FRAME_LOG", dir + "/frames.log"}});
    if (block)
      pthread_sigmask(SIG_SETMASK, &before, nullptr);
    else
      sigaction(SIGSEGV, &previous, nullptr);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kClosing);
    EXPECT_EQ(e2e::ReadFile(dir + "/frames.log"), e2e::ReadFile(straight + "/frames.log"));
  }
}

// `PIM_FRAME_LOG=` and `PIM_DUMP_DIR=` as a shell leaves them: off, not a file
// without a name, and dumps in the working directory.
// The command line: --help is answered and nothing runs; any other argument but
// --start is said once on standard error and the intro runs as without it.
TEST_F(IntroRun, HelpIsAnsweredAndOtherArgumentsAreIgnored) {
  std::map<std::string, std::string> env = {{"PIM_HOST", "headless"}, {"PIM_VIRTUAL_TIME", "1"}};
  {
    const std::string dir = Workdir();
    env["PIM_FRAME_LOG"] = dir + "/frames.log";
    const e2e::Result r = e2e::Run(PIM_PROGRAM, dir, env, 120, {}, {"--help", "--frobnicate"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: vunt [--start SECONDS]\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::ReadFile(dir + "/frames.log"), "") << "nothing ran";
  }
  const std::string plainDir = Workdir();
  env["PIM_FRAME_LOG"] = plainDir + "/frames.log";
  ASSERT_EQ(e2e::Run(PIM_PROGRAM, plainDir, env).exitCode, 0);
  const std::string plain = e2e::ReadFile(plainDir + "/frames.log");
  ASSERT_FALSE(plain.empty());
  const std::string dir = Workdir();
  env["PIM_FRAME_LOG"] = dir + "/frames.log";
  const e2e::Result r = e2e::Run(PIM_PROGRAM, dir, env, 120, {}, {"--frobnicate", "-x", "12"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kClosing);
  EXPECT_EQ(r.err,
            "VUNT: ignoring \"--frobnicate\", \"-x\", \"12\" (only --start SECONDS and --help are read)\n");
  EXPECT_TRUE(e2e::ReadFile(dir + "/frames.log") == plain) << "the same run";
}

TEST_F(IntroRun, EmptyDiagnosticVariablesAreOff) {
  std::string dir = Workdir();
  e2e::Result r = RunIntro(
      dir,
      {{"PIM_FRAME_LOG", ""}, {"PIM_DUMP_DIR", ""}, {"PIM_DUMP_FRAMES", "5"}, {"PIM_INPUT", "1000:key=esc"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(e2e::ReadFile(dir + "/frame-5.png").empty());
}

// A diagnostic variable set to what it cannot mean is refused before the run, with
// a message that names it, rather than ignored or taken as something else.
TEST_F(IntroRun, BadDiagnosticValuesAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"PIM_DUMP_FRAMES", "abc"},   {"PIM_DUMP_FRAMES", "-1"},   {"PIM_DUMP_FRAMES", "5,99999999999"},
      {"PIM_DUMP_RETRACES", "abc"}, {"PIM_DUMP_FRAMES", "5,,6"}, {"PIM_VIRTUAL_TIME", "foo"},
  };
  const std::string dir = Workdir();
  for (auto [name, value] : cases) {
    SCOPED_TRACE(std::string(name) + "=" + value);
    std::map<std::string, std::string> env = {{"PIM_HOST", "headless"}, {"PIM_VIRTUAL_TIME", "1"}};
    env[name] = value;
    const e2e::Result r = e2e::Run(PIM_PROGRAM, dir, env);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(std::string(name) + "=" + value + ": give"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

struct BadInput {
  const char* name;
  void (*damage)(const std::string& dir);
  int exitCode;
  const char* out;  // expected standard output, or a part of it when partial
  bool partial;
};

void Remove(const std::string& path) { std::remove(path.c_str()); }
void Truncate(const std::string& path, size_t bytes) {
  e2e::WriteFile(path, e2e::ReadFile(path).substr(0, bytes));
}

const BadInput kBadInputs[] = {
    {"missing picture", [](const std::string& d) { Remove(d + "/ZOK.PCX"); }, 2, "\"ZOK.PCX\"", true},
    {"picture cut inside its body", [](const std::string& d) { Truncate(d + "/ZOK.PCX", 2000); }, 2,
     "\"ZOK.PCX\"", true},
    {"picture of another size",
     [](const std::string& d) {
       std::string bytes = e2e::ReadFile(d + "/ZOK.PCX");
       bytes[8] = char(319 & 0xFF);
       bytes[9] = char(319 >> 8);
       bytes[10] = char(199);
       bytes[11] = 0;
       e2e::WriteFile(d + "/ZOK.PCX", bytes);
     },
     2, "\"ZOK.PCX\"", true},
    {"missing module", [](const std::string& d) { Remove(d + "/VUNT.XM"); }, 255,
     "MIDAS error: File does not exist\n", false},
    {"module shorter than its header", [](const std::string& d) { Truncate(d + "/VUNT.XM", 30); }, 255,
     "MIDAS error: Unexpected end of file\n", false},
    {"module cut inside its patterns", [](const std::string& d) { Truncate(d + "/VUNT.XM", 2000); }, 255,
     "MIDAS error: ", true},
};

TEST_F(IntroRun, BadFilesGiveTheirMessageAndExitCode) {
  for (const BadInput& bad : kBadInputs) {
    SCOPED_TRACE(bad.name);
    std::string dir = Workdir();
    bad.damage(dir);
    e2e::Result r = RunIntro(dir);
    EXPECT_EQ(r.exitCode, bad.exitCode) << r.out << r.err;
    if (bad.partial)
      EXPECT_NE(r.out.find(bad.out), std::string::npos) << r.out;
    else
      EXPECT_EQ(r.out, bad.out);
    EXPECT_EQ(r.out.find("Om 5 Minuter"), std::string::npos);
  }
}

// The kit's texts do not say which file is damaged: standard error names it, while
// standard output keeps its exact text.
TEST_F(IntroRun, DamagedFilesAreNamedOnStandardError) {
  struct Case {
    const char* file;
    const char* out;
    const char* err;
  } cases[] = {
      {"VUNT.XM", "MIDAS error: Unexpected end of file\n", "the module \"VUNT.XM\" could not be loaded"},
      {"PIM.CFG", "",
       "MIDAS Error: Unexpected end of file\nthe sound set-up file \"PIM.CFG\" could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = Workdir();
    Truncate(dir + "/" + c.file, 27);
    const e2e::Result r = RunIntro(dir);
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
}

// What the intro was to write and could not (a full disk, /dev/full) is said on
// standard error, and the exit code is not that of a normal end.
TEST_F(IntroRun, WriteFailuresAreReported) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* redirect;  // of standard output
    const char* says;
  } cases[] = {
      {"frame log", {{"PIM_FRAME_LOG", "/dev/full"}}, "", "cannot write the frame log"},
      {"retrace log", {{"PIM_RETRACE_LOG", "/dev/full"}}, "", "cannot write the retrace log"},
      {"standard output", {}, " >/dev/full", "cannot write to standard output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Workdir();
    std::map<std::string, std::string> env = c.env;
    env["PIM_HOST"] = "headless";
    env["PIM_VIRTUAL_TIME"] = "1";
    const e2e::Result r =
        e2e::Run("/bin/sh", dir, env, 120, {}, {"-c", std::string("exec ") + PIM_PROGRAM + c.redirect});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // A damaged module with standard output full: its message still reaches the user.
  const std::string dir = Workdir();
  Truncate(dir + "/VUNT.XM", 30);
  const e2e::Result r = e2e::Run("/bin/sh", dir, {{"PIM_HOST", "headless"}, {"PIM_VIRTUAL_TIME", "1"}}, 120,
                                 {}, {"-c", std::string("exec ") + PIM_PROGRAM + " >/dev/full"});
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_NE(r.err.find("MIDAS error: Unexpected end of file\n"), std::string::npos) << r.err;
}

TEST_F(IntroRun, WithoutSetUpFileOrTerminalItSaysHowToProceedAndWritesNothing) {
  std::string dir = Workdir(/*withConfig=*/false);
  e2e::Result r = RunIntro(dir);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(r.out.empty() && r.err.empty());
  EXPECT_NE((r.out + r.err).find("PIM.CFG"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(e2e::ReadFile(dir + "/PIM.CFG").empty());
}

}  // namespace
