// Init (driver choice, detection, output format), the timer and the refresh rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "kit/drivers.h"
#include "kit/kit.h"
#include "kit/settings.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/timer.h"
#include "unit/kit/kit_test_support.h"

namespace {

using kit::SoundSetup;

using Device = kit_test::KitTest;

TEST_F(Device, DriverTable) {
  EXPECT_STREQ(kit::CardEntryAt(0).text, "Gravis UltraSound (GF1 Hardware mixing)");
  EXPECT_STREQ(kit::CardEntryAt(11).text, "Sound Blaster 16 (DSP v4.00+)");
  EXPECT_EQ(kit::CardEntryAt(11).driver, 4);
  EXPECT_EQ(kit::CardEntryAt(11).cardType, 5);
  EXPECT_STREQ(kit::CardEntryAt(12).text, "No Sound");
  EXPECT_EQ(kit::CardEntryIndex(2, 3), 5);
  EXPECT_EQ(kit::CardEntryIndex(4, 6), -1);
  const int questions[] = {0x11, 0x3F, 0x3F, 0x3F, 0x3F, 0}, modes[] = {0xB, 0xF, 0xF, 0xF, 0xF, 0};
  for (int d = 0; d < kit::kDriverCount; ++d) {
    EXPECT_EQ(kit::DriverInfo(d).questions, questions[d]) << d;
    EXPECT_EQ(kit::DriverInfo(d).modes, modes[d]) << d;
  }
}

TEST_F(Device, Detection) {
  kit::DriverValues v;
  for (int d = 0; d < 4; ++d) {
    host_.audio = true;
    EXPECT_FALSE(kit::DetectDriver(d, &v)) << d;
  }
  host_.audio = true;
  ASSERT_EQ(kit::DetectFirst(&v), 4);
  EXPECT_EQ(v.cardType, 5);
  EXPECT_EQ(v.port, 0x220);
  EXPECT_EQ(v.irq, 5);
  EXPECT_EQ(v.dma, 1);
  host_.audio = false;
  EXPECT_EQ(kit::DetectFirst(&v), kit::kNoSoundDriver);
}

// Whether Init opened the host's audio, and in which format.
void ExpectAudioOpened(const kit_test::FakeHost& host, bool opened, const pc::AudioFormat& format) {
  EXPECT_EQ(host.source != nullptr, opened);
  if (!opened) return;
  EXPECT_EQ(host.format.rate, format.rate);
  EXPECT_EQ(host.format.channels, format.channels);
  EXPECT_EQ(host.format.bits, format.bits);
}

struct InitCase {
  const char* name;
  bool audio;
  SoundSetup setup;
  bool ok;
  int error;  // when not ok
  bool opensAudio;
  pc::AudioFormat format;  // when it opens audio
};

TEST_F(Device, InitTakesTheSettingsUp) {
  // clang-format off
  const InitCase cases[] = {
      {"detect with audio", true, {-1, -1, -1, -1, -1, 44100, 0}, true, 0, true, {44100, 2, 16}},
      {"detect without audio: no sound", false, {-1, -1, -1, -1, -1, 44100, 0}, true, 0, false, {}},
      {"hand-made file: detect, mix at 22050", true, {-1, -1, -1, -1, -1, 22050, 0}, true, 0, true, {22050, 2, 16}},
      {"8-bit mono", true, {4, 5, 0x220, 5, 1, 11025, 5}, true, 0, true, {11025, 1, 8}},
      {"16-bit mono", true, {4, 5, 0x220, 5, 1, 44100, 9}, true, 0, true, {44100, 1, 16}},
      {"8-bit stereo", true, {4, 5, 0x220, 5, 1, 44100, 6}, true, 0, true, {44100, 2, 8}},
      {"a never-detected driver plays through the host", true, {3, 1, 0x530, 9, 3, 32000, 10}, true, 0, true,
       {32000, 2, 16}},
      {"sound driver without audio output", false, {4, 5, 0x220, 5, 1, 44100, 10}, false, kit::kDeviceNotAvailable,
       false, {}},
      {"GF1 takes no 8-bit mode", true, {0, 1, 0x220, -1, -1, 44100, 5}, false, kit::kUnsupportedOutputMode, false,
       {}},
      {"driver number outside the table: detected", true, {77, 1, -1, -1, -1, 44100, 0}, true, 0, true,
       {44100, 2, 16}},
      {"negative driver number: detected", false, {-5, 9, 9, 9, 9, 44100, 0}, true, 0, false, {}},
      {"rate below what the mixer takes", true, {4, 5, 0x220, 5, 1, 0, 10}, true, 0, true, {8000, 2, 16}},
      {"garbage output mode", true, {4, 5, 0x220, 5, 1, 44100, -1}, false, kit::kUnsupportedOutputMode, false, {}},
      {"no sound never fails", false, {5, 1, -1, -1, -1, -7, 99}, true, 0, false, {}},
  };
  // clang-format on
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Startup();
    host_.audio = c.audio;
    host_.source = nullptr;
    kit::Settings() = c.setup;
    EXPECT_EQ(kit::Init(), c.ok);
    if (!c.ok) {
      EXPECT_EQ(kit::LastError(), c.error);
    }
    ExpectAudioOpened(host_, c.opensAudio, c.format);
    kit::Close();
    EXPECT_EQ(host_.source, nullptr) << "close gives the audio device back";
  }
}

TEST_F(Device, SoundChoiceOverridesTheCardForARecording) {
  struct Case {
    const char* name;
    kit::SoundChoice choice;
    kit::SoundSetup setup;
    bool opensAudio;
    pc::AudioFormat format;
  };
  // clang-format off
  const Case cases[] = {
      {"always: No Sound still mixes, in stereo 16-bit at the file's rate", kit::SoundChoice::kAlways,
       {5, 1, -1, -1, -1, 22050, 5}, true, {22050, 2, 16}},
      {"always: a sound card keeps its output mode", kit::SoundChoice::kAlways,
       {4, 5, 0x220, 5, 1, 44100, 9}, true, {44100, 1, 16}},
      {"never: a sound card stays silent", kit::SoundChoice::kNever, {4, 5, 0x220, 5, 1, 44100, 10}, false, {}},
      {"settings: No Sound is silent", kit::SoundChoice::kSettings, {5, 1, -1, -1, -1, 44100, 0}, false, {}},
  };
  // clang-format on
  host_.audio = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit::Startup();
    host_.source = nullptr;
    kit::SetSoundChoice(c.choice);
    kit::Settings() = c.setup;
    EXPECT_TRUE(kit::Init());
    ExpectAudioOpened(host_, c.opensAudio, c.format);
    kit::Close();
  }
  kit::SetSoundChoice(kit::SoundChoice::kSettings);
}

TEST_F(Device, AudioDeviceThatWillNotOpen) {
  host_.audio = true;
  host_.openAudioFails = true;
  EXPECT_FALSE(kit::Init());
  EXPECT_EQ(kit::LastError(), kit::kHardwareFailure);
}

TEST_F(Device, TimerCallsTheSlotsInOrderUntilRemoved) {
  static std::string calls;
  calls.clear();
  ASSERT_TRUE(kit::SetTimerCallbacks(
      60000, false, [] { calls += '1'; }, [] { calls += '2'; }, [] { calls += '3'; }));
  const pc::Nanoseconds period = pc::TimerPeriod(60000);
  EXPECT_NEAR(double(period), 1e9 / 60, 1e9 / 60 * 1e-4);
  pc::AdvanceVirtualTimeTo(3 * period + period / 2);
  EXPECT_EQ(calls, "123123123");
  ASSERT_TRUE(kit::SetTimerCallbacks(
      120000, false, nullptr, [] { calls += 'b'; }, nullptr));
  calls.clear();
  pc::AdvanceVirtualTimeTo(pc::Now() + pc::TimerPeriod(60000));
  EXPECT_EQ(calls, "bb") << "replaced, at the new rate, empty slots skipped";
  ASSERT_TRUE(kit::RemoveTimerCallbacks());
  calls.clear();
  pc::AdvanceVirtualTimeTo(pc::Now() + 10 * period);
  EXPECT_EQ(calls, "");
  EXPECT_FALSE(kit::SetTimerCallbacks(
      0, false, [] {}, nullptr, nullptr));
  EXPECT_EQ(kit::LastError(), kit::kInvalidArguments);
}

TEST_F(Device, RefreshRateOfTheModeInForce) {
  // Text mode: 70.086 Hz.
  EXPECT_NEAR(kit::GetDisplayRefreshRate(), 70086, 2);
  pc::Registers regs;
  regs.ax = 0x4F02;
  regs.bx = 0x0101;
  pc::Interrupt(0x10, regs);
  EXPECT_NEAR(kit::GetDisplayRefreshRate(), 59940, 30);
}

// Edges that come on time bear the line out after a dozen periods or so: the
// measurement ends there (virtual time here) instead of timing all 32.
TEST_F(Device, RefreshRateEndsSoonWhenTheEdgesAgree) {
  const pc::Nanoseconds before = pc::Now();
  EXPECT_NEAR(kit::GetDisplayRefreshRate(), 70086, 2);
  EXPECT_LT(pc::Now() - before, 16 * 14'268'000) << "more than 16 text-mode periods";
}

// The measured rate is rounded to the nearest millihertz, not cut off. The port
// here moves the clock exactly to its next edge on every read, so the kit sees
// exact periods; a fine timer keeps the waits between reads shorter than a retrace.
TEST_F(Device, RefreshRateIsRoundedToTheNearestMilliHertz) {
  pc::StartTimer(20'000'000, [] {});
  struct Case {
    pc::Nanoseconds period;
    uint32_t milliHz;
  };
  const Case cases[] = {
      {10'000'007, 100000},  // 99999.930 mHz
      {14'268'193, 70086},   // 70085.960 mHz
      {16'683'350, 59940},   // 59940.00006 mHz
  };
  for (const Case& c : cases) {
    const pc::Nanoseconds period = c.period, high = period / 10;
    pc::MapPort(
        0x3DA,
        [period, high] {
          const pc::Nanoseconds now = pc::Now(), phase = now % period;
          const pc::Nanoseconds edge = phase < high ? now - phase + high : now - phase + period;
          pc::AdvanceVirtualTimeTo(edge);
          return uint8_t(edge % period < high ? 0x09 : 0x00);
        },
        nullptr);
    EXPECT_EQ(kit::GetDisplayRefreshRate(), c.milliHz) << c.period;
  }
}

// On a busy machine the waits between reads wake late: most by a fraction of a
// millisecond, many by a few, runs of them by tens, and now and then a stall
// longer than the port remembers loses a pulse. Injected in virtual time (each
// wake-up from Idle comes that much after its deadline), the rate is still the
// text mode's within 0.1%.
TEST_F(Device, RefreshRateUnderLateWakeUps) {
  uint32_t seed = 1;
  auto random = [&seed](int64_t limit) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int64_t>((seed >> 8) % static_cast<uint32_t>(limit));
  };
  struct Pattern {
    const char* what;
    std::function<pc::Nanoseconds(int)> lateness;  // of the wake-up numbered by the argument
  };
  const Pattern patterns[] = {
      {"every wake-up of the first 40 late by 1.5 to 3.5 ms",
       [](int wake) { return wake < 40 ? 1'500'000 + (wake % 3) * 1'000'000 : 50'000; }},
      {"a 130 ms stall in the middle of on-time wake-ups",
       [](int wake) { return wake == 30 ? 130'000'000 : 50'000; }},
      {"a stall in the middle of the second try",
       [](int wake) { return wake < 40     ? 2'000'000
                             : wake == 100 ? 120'000'000
                                           : 80'000; }},
      {"runs of 16 wake-ups 3 to 9 ms late, 8 on time between them",
       [&random](int wake) -> pc::Nanoseconds {
         return wake % 24 < 16 ? 3'000'000 + random(6'000'000) : 100'000;
       }},
      {"busy: 0.05-0.3 ms, 1-8 ms, 10-40 ms, a 120 ms stall in every 150",
       [&random](int wake) -> pc::Nanoseconds {
         if (wake % 150 == 77) return 120'000'000;
         const int64_t kind = random(10);
         if (kind < 6) return 50'000 + random(250'000);
         if (kind < 9) return 1'000'000 + random(7'000'000);
         return 10'000'000 + random(30'000'000);
       }},
  };
  for (const Pattern& p : patterns) {
    for (int run = 0; run < 10; ++run) {
      host_.lateness = p.lateness;
      host_.wakeUps = 0;
      EXPECT_NEAR(kit::GetDisplayRefreshRate(), 70086, 70) << p.what << ", run " << run;
    }
  }
}

TEST_F(Device, RefreshRateOutsideTheRangeIsZero) {
  // A fine timer lets the virtual clock step finely enough to see any signal.
  pc::StartTimer(20'000'000, [] {});
  struct Signal {
    double hz;
    uint32_t expected;
  };
  for (Signal s : {Signal{20, 0}, Signal{100, 100000}, Signal{300, 0}}) {
    const pc::Nanoseconds period = static_cast<pc::Nanoseconds>(1e9 / s.hz);
    pc::MapPort(
        0x3DA, [period] { return uint8_t(pc::Now() % period < period / 10 ? 0x08 : 0x00); }, nullptr);
    const uint32_t rate = kit::GetDisplayRefreshRate();
    if (s.expected) {
      EXPECT_NEAR(rate, s.expected, s.expected / 500) << s.hz;
    } else {
      EXPECT_EQ(rate, 0u) << s.hz;
    }
  }
  // No retrace at all: a port that never changes.
  pc::MapPort(
      0x3DA, [] { return uint8_t{0xFF}; }, nullptr);
  const pc::Nanoseconds before = pc::Now();
  EXPECT_EQ(kit::GetDisplayRefreshRate(), 0u);
  EXPECT_LE(pc::Now() - before, 2'000'000'000) << "gives up within about a second";
}

}  // namespace
