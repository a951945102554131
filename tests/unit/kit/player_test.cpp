// Module loading and playback: errors of damaged files, the play status in
// musical time, looping, sync commands, global volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "assets/formats/xm.h"
#include "kit/kit.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "unit/kit/kit_test_support.h"

namespace {

using kit_test::kRowFrames;
using kit_test::MakeSong;
using kit_test::SetEffect;

class Player : public kit_test::KitTest {
 protected:
  kit::Module* Load(const formats::XmModule& song) {
    WriteFile("song.xm", formats::WriteXm(song));
    kit::Module* m = kit::LoadModule("song.xm");
    EXPECT_NE(m, nullptr) << kit::ErrorText(kit::LastError());
    return m;
  }
  void InitNoSound() {
    kit::Settings().deviceNumber = 5;
    ASSERT_TRUE(kit::Init());
  }
  void InitAudio() {
    host_.audio = true;
    ASSERT_TRUE(kit::Init());
    ASSERT_EQ(host_.format.bits, 16);
    ASSERT_EQ(host_.format.channels, 2);
  }
  kit::PlayStatus Status() {
    kit::PlayStatus s{};
    EXPECT_TRUE(kit::GetPlayStatus(&s));
    return s;
  }
};

// Orders 2, 0, 1 over three patterns; restart at position 1.
formats::XmModule ThreeOrders() { return MakeSong({2, 0, 1}, 3, 4, 1); }

TEST_F(Player, DamagedFilesAreRefusedWithTheirReason) {
  formats::XmLayout layout;
  const std::vector<uint8_t> good = formats::WriteXm(ThreeOrders(), &layout);
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + n); };
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + at);
    return v;
  };
  std::vector<uint8_t> text;
  for (const char* c = "This is not a module at all, just some words in a file. "; *c; ++c)
    text.push_back(*c);
  text.insert(text.end(), text.begin(), text.end());
  std::vector<uint8_t> s3m(60, 0);
  std::copy_n("SCRM", 4, s3m.begin() + 44);

  const size_t p1 = layout.patternStarts[1];
  const size_t ins = layout.instrumentStarts[0];
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int error;
  } cases[] = {
      {"empty file", {}, kit::kUnexpectedEof},
      {"47 bytes", cut(47), kit::kUnexpectedEof},
      {"cut in the song header", cut(100), kit::kUnexpectedEof},
      {"cut in a pattern header", cut(p1 + 5), kit::kUnexpectedEof},
      {"cut in packed pattern data", cut(p1 + 9 + 2), kit::kUnexpectedEof},
      {"cut in the instrument header", cut(ins + 40), kit::kUnexpectedEof},
      {"cut in the sample data", cut(good.size() - 1), kit::kUnexpectedEof},
      {"not a module", text, kit::kInvalidModule},
      {"old XM version", patched(58, {0x02, 0x01}), kit::kInvalidModule},
      {"no channels", patched(68, {0, 0}), kit::kInvalidModule},
      {"empty order list", patched(64, {0, 0}), kit::kInvalidModule},
      {"packed size too small for the rows", patched(p1 + 7, {3, 0}), kit::kInvalidPatternData},
      {"pattern of no rows", patched(p1 + 5, {0, 0}), kit::kInvalidPatternData},
      {"unknown packing", patched(p1 + 4, {1}), kit::kInvalidPatternData},
      {"instrument with 300 samples", patched(ins + 27, {0x2C, 0x01}), kit::kInvalidInstrument},
      {"S3M cut in its header", s3m, kit::kUnexpectedEof},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile("bad.xm", c.bytes);
    kit::SetLastError(0);
    EXPECT_EQ(kit::LoadModule("bad.xm"), nullptr);
    EXPECT_EQ(kit::LastError(), c.error) << kit::ErrorText(kit::LastError());
  }
  EXPECT_EQ(kit::LoadModule("missing.xm"), nullptr);
  EXPECT_EQ(kit::LastError(), kit::kFileNotFound);
  WriteFile("good.xm", good);
  EXPECT_NE(kit::LoadModule("good.xm"), nullptr);
}

TEST_F(Player, EveryCutOfTheFileIsAnUnexpectedEnd) {
  const std::vector<uint8_t> good = formats::WriteXm(ThreeOrders());
  WriteFile("cut.xm", good);
  for (size_t n = good.size(); n-- > 0;) {
    std::filesystem::resize_file("cut.xm", n);
    ASSERT_EQ(kit::LoadModule("cut.xm"), nullptr) << n;
    ASSERT_EQ(kit::LastError(), kit::kUnexpectedEof) << n;
  }
}

TEST_F(Player, DamagedBytesNeverCrash) {
  InitNoSound();
  const std::vector<uint8_t> good = formats::WriteXm(ThreeOrders());
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  int loaded = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> bad = good;
    for (int flips = 1 + next() % 4; flips > 0; --flips) bad[next() % bad.size()] = uint8_t(next() >> 24);
    WriteFile("bad.xm", bad);
    if (kit::Module* m = kit::LoadModule("bad.xm")) {
      ++loaded;
      ASSERT_TRUE(kit::PlayModule(m, 0));
      pc::AdvanceVirtualTimeTo(pc::Now() + 200'000'000);
      kit::PlayStatus s{};
      EXPECT_TRUE(kit::GetPlayStatus(&s));
      EXPECT_TRUE(kit::FreeModule(m));
    } else {
      EXPECT_NE(kit::LastError(), 0);
    }
  }
  EXPECT_GT(loaded, 0) << "some damage (in sample data, say) is harmless";
}

TEST_F(Player, StatusFollowsTheSongAndLoopsToTheRestartPosition) {
  InitNoSound();
  kit::Module* m = Load(ThreeOrders());
  ASSERT_TRUE(kit::PlayModule(m, 0));
  const pc::Nanoseconds start = pc::Now();
  const uint32_t patternAt[] = {2, 0, 1};
  int wrong = 0;
  for (int k = 0; k < 3 * 64 + 2 * 64 + 5; ++k) {
    // Order 2 ends after 192 rows; then 1, 2, 1, ... from the restart position.
    const uint32_t position = k < 192 ? k / 64 : 1 + ((k - 192) / 64) % 2;
    const pc::Nanoseconds rowStart = start + static_cast<pc::Nanoseconds>(k * 120'000'000LL);
    pc::AdvanceVirtualTimeTo(rowStart + 5'000'000);  // 5 ms into the row
    kit::PlayStatus s = Status();
    if (s.position != position || s.pattern != patternAt[position] || s.row != uint32_t(k % 64)) {
      ADD_FAILURE() << "row " << k << ": got " << s.position << "/" << s.pattern << "/" << s.row;
      if (++wrong > 5) break;
    }
    EXPECT_EQ(s.sync, -1);
    pc::AdvanceVirtualTimeTo(rowStart + 119'000'000);  // 1 ms before the next row
    EXPECT_EQ(Status().row, uint32_t(k % 64)) << k;
  }
}

TEST_F(Player, SyncIsTheArgumentOfTheLastWCommandHeard) {
  formats::XmModule song = ThreeOrders();
  SetEffect(song, 2, 8, 0, 'W', 0x11);   // position 0, row 8
  SetEffect(song, 0, 0, 1, 'W', 0x22);   // position 1, row 0: two in one row,
  SetEffect(song, 0, 0, 3, 'W', 0x33);   //   the rightmost channel's counts
  SetEffect(song, 1, 63, 2, 'W', 0x00);  // position 2, last row
  InitNoSound();
  kit::Module* m = Load(song);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  const pc::Nanoseconds start = pc::Now();
  auto at = [&](int row) {
    pc::AdvanceVirtualTimeTo(start + row * 120'000'000LL + 5'000'000);
    return Status().sync;
  };
  EXPECT_EQ(at(0), -1);
  EXPECT_EQ(at(7), -1);
  EXPECT_EQ(at(8), 0x11);
  EXPECT_EQ(at(63), 0x11);
  EXPECT_EQ(at(64), 0x33);
  EXPECT_EQ(at(191), 0x00);
  EXPECT_EQ(at(192), 0x33) << "after the loop, position 1 row 0 again";

  ASSERT_TRUE(kit::StopModule(m));
  kit::PlayStatus s = Status();
  EXPECT_EQ(s.position, 0u);
  EXPECT_EQ(s.pattern, 0u);
  EXPECT_EQ(s.row, 0u);
  EXPECT_EQ(s.sync, 0x33) << "left as it was";
  ASSERT_TRUE(kit::PlayModule(m, 0));
  s = Status();
  EXPECT_EQ(s.row, 0u);
  EXPECT_EQ(s.sync, -1) << "a new start";
}

TEST_F(Player, SyncCommandsDoNotChangeTheSound) {
  InitAudio();
  formats::XmModule plain = ThreeOrders(), synced = ThreeOrders();
  for (int row = 0; row < 64; row += 3) SetEffect(synced, 2, row, row % 4, 'W', uint8_t(row));
  std::vector<int16_t> a, b;
  kit::Module* m = Load(plain);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  a = host_.Pull(64 * kRowFrames);
  kit::FreeModule(m);
  m = Load(synced);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  b = host_.Pull(64 * kRowFrames);
  EXPECT_GT(kit_test::Rms(a), 1000);
  EXPECT_TRUE(a == b);
}

TEST_F(Player, StatusIsWhatTheListenerHearsNotWhatWasMixed) {
  InitAudio();
  host_.latency = 8192;  // frames buffered between the mixer and the speaker
  kit::Module* m = Load(ThreeOrders());
  ASSERT_TRUE(kit::PlayModule(m, 0));
  const int chunk = 44100 / 400;
  int ahead = 0;
  for (int block = 0; block < 120; ++block) {
    host_.Pull(1024);
    const int64_t heard = host_.AudioFramesPlayed();
    const uint32_t row = uint32_t(heard / kRowFrames);
    const uint32_t rowBefore = uint32_t(std::max<int64_t>(0, heard - chunk) / kRowFrames);
    const uint32_t mixed = uint32_t(host_.pulled / kRowFrames);
    const uint32_t got = Status().row;
    EXPECT_TRUE(got == row || got == rowBefore)
        << "heard frame " << heard << ": row " << got << ", not " << row;
    if (mixed != row) ++ahead;
  }
  EXPECT_GT(ahead, 10) << "the test must see the mixer ahead of the speaker";
}

// Every pull ends 3 frames into a row, and the speaker is exactly two pulls behind
// the mixer: the frame being heard is always the first frames of a row, never the
// row before it.
TEST_F(Player, StatusIsExactlyTheRowAtTheSpeaker) {
  InitAudio();
  host_.latency = 2 * kRowFrames;
  kit::Module* m = Load(ThreeOrders());
  ASSERT_TRUE(kit::PlayModule(m, 0));
  host_.Pull(3);
  EXPECT_EQ(Status().row, 0u);
  for (int k = 1; k < 70; ++k) {
    host_.Pull(kRowFrames);
    const int64_t heard = host_.AudioFramesPlayed();
    ASSERT_EQ(heard % kRowFrames, k >= 2 ? 3 : 0);
    const uint32_t row = uint32_t(heard / kRowFrames) % 64;
    EXPECT_EQ(Status().row, row) << "heard frame " << heard;
  }
}

TEST_F(Player, MusicVolumeScalesAndTheModulesOwnCommandWinsLater) {
  formats::XmModule song = MakeSong({0}, 1);
  SetEffect(song, 0, 32, 1, 'G', 0x20);  // global volume 32 at row 32
  InitAudio();
  kit::Module* m = Load(song);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  auto level = [&](int frames) {
    host_.Pull(1024);  // the volume ramps over a few samples
    return kit_test::Rms(host_.Pull(frames));
  };
  const double full = level(4096);
  ASSERT_GT(full, 1000);
  kit::SetMusicVolume(0);
  EXPECT_EQ(level(4096), 0.0);
  kit::SetMusicVolume(64);
  EXPECT_NEAR(level(4096), full, full * 0.02);
  kit::SetMusicVolume(32);
  EXPECT_NEAR(level(4096), full / 2, full * 0.02);
  kit::SetMusicVolume(0x140);  // low 8 bits: 64
  EXPECT_NEAR(level(4096), full, full * 0.02);
  // Beyond 64 the music is amplified in the same proportion; past the sample range
  // it is clipped, never wrapped round.
  // The gain is exactly volume / 64 (a sixty-third would be 1.6% louder).
  kit::SetMusicVolume(128);
  EXPECT_NEAR(level(4096), full * 2, full * 0.004);
  kit::SetMusicVolume(96);
  EXPECT_NEAR(level(4096), full * 1.5, full * 0.004);
  kit::SetMusicVolume(255);
  const double expected = std::min(full * 255 / 64, 32767.0);
  EXPECT_NEAR(level(4096), expected, expected * 0.04) << "full: " << full;
  kit::SetMusicVolume(0);
  EXPECT_EQ(level(4096), 0.0);
  // Up to row 32, where the module sets its own global volume.
  while (host_.pulled < 32 * kRowFrames + 2048) host_.Pull(1024);
  EXPECT_NEAR(level(4096), full / 2, full * 0.02);
}

// Any global-volume command of the module ends the amplification, one to full
// volume as well as one to a lower volume.
TEST_F(Player, TheModulesGlobalVolumeCommandEndsTheAmplification) {
  for (uint8_t global : {uint8_t{0x40}, uint8_t{0x20}}) {
    SCOPED_TRACE(global);
    formats::XmModule song = MakeSong({0}, 1);
    SetEffect(song, 0, 32, 1, 'G', global);
    InitAudio();
    kit::Module* m = Load(song);
    ASSERT_TRUE(kit::PlayModule(m, 0));
    auto level = [&](int frames) {
      host_.Pull(1024);
      return kit_test::Rms(host_.Pull(frames));
    };
    const double full = level(4096);
    kit::SetMusicVolume(128);
    EXPECT_NEAR(level(4096), full * 2, full * 0.004);
    while (host_.pulled < 32 * kRowFrames + 2048) host_.Pull(1024);
    EXPECT_NEAR(level(4096), full * global / 64, full * 0.004);
    kit::Close();
    ASSERT_TRUE(kit::Startup());
  }
}

TEST_F(Player, AmplifiedMusicClipsAtTheSampleRange) {
  formats::XmModule song = MakeSong({0}, 1);
  for (int channel = 1; channel < 4; ++channel)
    song.patterns[0].At(0, channel, 4) = song.patterns[0].At(0, 0, 4);
  InitAudio();
  kit::Module* m = Load(song);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  host_.Pull(1024);
  const std::vector<int16_t> normal = host_.Pull(4096);
  kit::SetMusicVolume(255);
  host_.Pull(1024);
  const std::vector<int16_t> loud = host_.Pull(4096);
  // Four times the level does not fit: the square wave is cut flat at the limits
  // (most samples sit there), where a wrap round would scatter them.
  EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 32767);
  EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -32768);
  const auto atLimit =
      std::count_if(loud.begin(), loud.end(), [](int16_t v) { return v == 32767 || v == -32768; });
  EXPECT_GT(atLimit, static_cast<long>(loud.size() / 2));
  EXPECT_GT(kit_test::Rms(loud), kit_test::Rms(normal) * 1.5);
}

TEST_F(Player, EightBitOutputIsCentredOn128) {
  host_.audio = true;
  kit::Settings() = {4, 5, 0x220, 5, 1, 22050, 6};
  ASSERT_TRUE(kit::Init());
  ASSERT_EQ(host_.format.bits, 8);
  kit::Module* m = Load(MakeSong({0}, 1));
  std::vector<uint8_t> silence(512 * 2, 0x55);
  host_.source->Render(silence.data(), 512);
  EXPECT_EQ(silence, std::vector<uint8_t>(1024, 128)) << "nothing playing: silence, all 1024 bytes";
  ASSERT_TRUE(kit::PlayModule(m, 0));
  std::vector<uint8_t> out(4096 * 2 + 16, 0x55);
  host_.source->Render(out.data(), 4096);
  int low = 0, high = 0;
  for (int i = 0; i < 4096 * 2; ++i) (out[i] < 128 ? low : high)++;
  EXPECT_GT(low, 1000);
  EXPECT_GT(high, 1000);
  EXPECT_EQ(out[4096 * 2], 0x55) << "nothing written past the frames asked for";
}

TEST_F(Player, OperationsOnModulesThatDoNotPlay) {
  kit::Module* m = Load(MakeSong({0}, 1));
  EXPECT_FALSE(kit::PlayModule(m, 0)) << "no device yet";
  EXPECT_EQ(kit::LastError(), kit::kChannelsNotOpen);
  InitNoSound();
  EXPECT_FALSE(kit::StopModule(m));
  EXPECT_EQ(kit::LastError(), kit::kNoModulePlaying);
  EXPECT_FALSE(kit::StopModule(nullptr));
  EXPECT_FALSE(kit::FreeModule(reinterpret_cast<kit::Module*>(&host_)));
  EXPECT_EQ(kit::LastError(), kit::kInvalidArguments);
  kit::PlayStatus s{7, 7, 7, 5};
  EXPECT_TRUE(kit::GetPlayStatus(&s));
  EXPECT_EQ(s.position + s.pattern + s.row, 0u);
  EXPECT_TRUE(kit::SetMusicVolume(10)) << "nothing happens, but it succeeds";
  EXPECT_TRUE(kit::FreeModule(m));
  EXPECT_FALSE(kit::PlayModule(m, 0)) << "freed";
}

}  // namespace

namespace {

// Real time and real threads: an audio thread pulling blocks, the timer thread
// running callbacks, the main thread polling and changing the volume. Nothing may
// deadlock and the song must move on.
class PlayerThreads : public kit_test::TempDirTest {};

TEST_F(PlayerThreads, AudioTimerAndPollingTogether) {
  pc::ResetMachine();
  struct ThreadedHost : kit_test::FakeHost {
    std::atomic<int64_t> played{0};
    int64_t AudioFramesPlayed() override { return played.load(); }
  } host;
  host.audio = true;
  pc::InstallHost(&host);
  kit::Startup();
  ASSERT_TRUE(kit::Init());
  WriteFile("song.xm", formats::WriteXm(kit_test::MakeSong({0, 1}, 2)));
  kit::Module* m = kit::LoadModule("song.xm");
  ASSERT_NE(m, nullptr);
  static std::atomic<int> ticks{0};
  ASSERT_TRUE(kit::SetTimerCallbacks(
      1'000'000, false, [] { ++ticks; }, nullptr, nullptr));
  ASSERT_TRUE(kit::PlayModule(m, 0));
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<int16_t> block(256 * 2);
    while (!stop) {
      host.source->Render(block.data(), 256);
      host.played += 256;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  uint32_t lastRow = 0;
  for (int i = 0; i < 300; ++i) {
    kit::PlayStatus s{};
    ASSERT_TRUE(kit::GetPlayStatus(&s));
    lastRow = std::max(lastRow, s.row);
    kit::SetMusicVolume(i % 65);
    if (i == 150) {
      ASSERT_TRUE(kit::StopModule(m));
      ASSERT_TRUE(kit::PlayModule(m, 0));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  stop = true;
  audio.join();
  EXPECT_GT(ticks.load(), 50);
  EXPECT_GT(lastRow, 0u);
  kit::Close();  // stops the timer and frees the module while nothing renders
  pc::InstallHost(nullptr);
}

}  // namespace

// A seek re-runs the program from an earlier moment (the clock goes back, the
// module plays again and follows the clock), then the output plays on from there.
// What the output plays after the replay is the module from the moment sought, and
// the status is the row at the speaker throughout: the old audio and the replay's
// silence still queued say the row sought, then the rows follow what is heard.
class PlayerReplay : public Player, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerReplay, AfterAReplayTheStatusIsTheRowAtTheSpeaker) {
  // A moment within a row: at a row's first frame the player still names the row
  // before for one chunk, as in a straight run.
  const int64_t sought = int64_t(GetParam()) * kRowFrames + 1000;
  InitAudio();
  host_.latency = 3 * kRowFrames + 100;
  kit::Module* m = Load(ThreeOrders());
  ASSERT_TRUE(kit::PlayModule(m, 0));
  // A straight run: what the output gets from the moment sought on.
  host_.Pull(int(sought));
  const std::vector<int16_t> straight = host_.Pull(6 * kRowFrames);

  // Played on for a while, then the replay from the clock's start to the moment.
  host_.Pull(20 * kRowFrames);
  pc::BeginFastRun(0, INT64_MAX);
  const pc::Nanoseconds soughtAt = (sought * 1'000'000'000 + 44099) / 44100;
  kit::BeginReplay(soughtAt);
  ASSERT_TRUE(kit::PlayModule(m, 0));
  const std::vector<int16_t> during = host_.Pull(1000);  // the device keeps asking meanwhile
  EXPECT_EQ(kit_test::Rms(during), 0) << "nothing of the module is heard during the replay";
  // The first nanosecond at which the clock counts that many frames; on the way the
  // kit catches up as the timer's calls would make it.
  for (pc::Nanoseconds t = 0; t < soughtAt; t += 20'000'000) {
    pc::AdvanceVirtualTimeTo(t);
    Status();
  }
  pc::AdvanceVirtualTimeTo(soughtAt);
  kit::EndReplay();
  pc::EndFastRun();

  const int64_t resumedAt = host_.pulled;
  const int chunk = 44100 / 400;
  std::vector<int16_t> after;
  for (int block = 0; block < 48; ++block) {
    const std::vector<int16_t> got = host_.Pull(kRowFrames / 4);
    after.insert(after.end(), got.begin(), got.end());
    const int64_t heard = host_.AudioFramesPlayed();
    const int64_t at = sought + std::max<int64_t>(0, heard - resumedAt);
    const uint32_t row = uint32_t(at / kRowFrames) % 64;
    const uint32_t rowBefore = uint32_t(std::max<int64_t>(sought, at - chunk) / kRowFrames) % 64;
    const uint32_t got_row = Status().row;
    EXPECT_TRUE(got_row == row || got_row == rowBefore)
        << "heard frame " << heard << ", resumed at " << resumedAt << ": row " << got_row << ", not " << row;
  }
  // The same samples as the straight run's from that moment on.
  ASSERT_EQ(after.size(), straight.size() * 2);
  after.resize(straight.size());
  EXPECT_TRUE(after == straight);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlayerReplay, ::testing::Values(0, 5, 37, 70));
