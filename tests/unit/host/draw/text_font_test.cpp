// Console fonts, the code page 437 glyph set, and console output for terminals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/draw/psf_font.h"
#include "host/draw/text_glyphs.h"
#include "os/console_relay.h"
#include "os/cp437.h"

namespace {

// A PSF1 font of 256 8x16 glyphs; glyph g has every row equal to g. The Unicode
// table gives glyph g the code points listed for it.
std::vector<uint8_t> Psf1(const std::vector<std::vector<uint16_t>>& table) {
  std::vector<uint8_t> f = {0x36, 0x04, uint8_t(table.empty() ? 0x00 : 0x02), 16};
  for (int g = 0; g < 256; ++g) f.insert(f.end(), 16, static_cast<uint8_t>(g));
  if (table.empty()) return f;
  for (int g = 0; g < 256; ++g) {
    if (g < static_cast<int>(table.size()))
      for (uint16_t v : table[g]) f.insert(f.end(), {uint8_t(v & 0xFF), uint8_t(v >> 8)});
    f.insert(f.end(), {0xFF, 0xFF});
  }
  return f;
}

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

void WriteGzip(const std::string& path, const std::vector<uint8_t>& bytes) {
  gzFile f = gzopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())), int(bytes.size()));
  gzclose(f);
}

void WritePlain(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

TEST(PsfFontTest, Psf1WithUnicodeTableGzippedOrPlain) {
  // Glyph 1 has 'A' and U+0391; glyph 2 has a combining sequence after 'B', which
  // must not claim the sequence's code points as its own.
  const auto bytes = Psf1({{}, {'A', 0x391}, {'B', 0xFFFE, 'C', 0x301}});
  for (bool gzipped : {true, false}) {
    const std::string path = TempPath(gzipped ? "font.psf.gz" : "font.psf");
    gzipped ? WriteGzip(path, bytes) : WritePlain(path, bytes);
    host::PsfFont font;
    std::string error;
    ASSERT_TRUE(host::ReadPsfFile(path, &font, &error)) << error;
    EXPECT_EQ(font.width, 8);
    EXPECT_EQ(font.height, 16);
    EXPECT_EQ(font.glyphCount, 256);
    EXPECT_EQ(font.GlyphFor('A'), 1);
    EXPECT_EQ(font.GlyphFor(0x391), 1);
    EXPECT_EQ(font.GlyphFor('B'), 2);
    EXPECT_EQ(font.GlyphFor('C'), -1);
    EXPECT_EQ(font.GlyphFor(0x301), -1);
    EXPECT_EQ(font.Glyph(200)[15], 200);
  }
}

TEST(PsfFontTest, Psf2WithUtf8Table) {
  std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1, 0, 0, 0,
                            2,    0,    0,    0,    8, 0, 0, 0, 8,  0, 0, 0, 8, 0, 0, 0};
  f.insert(f.end(), 8, 0x11);
  f.insert(f.end(), 8, 0x22);
  f.insert(f.end(), {'x', 0xFF});                    // glyph 0: 'x'
  f.insert(f.end(), {0xE2, 0x95, 0x90, 'y', 0xFF});  // glyph 1: U+2550 and 'y'
  host::PsfFont font;
  std::string error;
  ASSERT_TRUE(host::ParsePsf(f.data(), f.size(), &font, &error)) << error;
  EXPECT_EQ(font.height, 8);
  EXPECT_EQ(font.GlyphFor('x'), 0);
  EXPECT_EQ(font.GlyphFor(0x2550), 1);
  EXPECT_EQ(font.GlyphFor('y'), 1);
  EXPECT_EQ(font.Glyph(1)[0], 0x22);
}

// The glyphs start where the header says it ends: a later version may add fields.
TEST(PsfFontTest, Psf2GlyphsStartAfterTheHeaderSizeGiven) {
  std::vector<uint8_t> f = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0,
                            2,    0,    0,    0,    8, 0, 0, 0, 8,  0, 0, 0, 8, 0, 0, 0};
  f.insert(f.end(), 8, 0xEE);  // header fields this reader does not know
  f.insert(f.end(), 8, 0x11);
  f.insert(f.end(), 8, 0x22);
  host::PsfFont font;
  std::string error;
  ASSERT_TRUE(host::ParsePsf(f.data(), f.size(), &font, &error)) << error;
  EXPECT_EQ(font.glyphCount, 2);
  EXPECT_EQ(font.Glyph(0)[0], 0x11);
  EXPECT_EQ(font.Glyph(1)[7], 0x22);
}

TEST(PsfFontTest, DamagedFontsAreRefusedWithAReason) {
  const auto good = Psf1({{}, {'A'}});
  struct Case {
    const char* what;
    size_t keep;
  };
  const Case cuts[] = {{"header", 3}, {"glyphs", 4 + 16 * 100}, {"table", good.size() - 1}};
  for (const Case& c : cuts) {
    host::PsfFont font;
    std::string error;
    EXPECT_FALSE(host::ParsePsf(good.data(), c.keep, &font, &error)) << c.what;
    EXPECT_NE(error.find("cut short"), std::string::npos) << c.what << ": " << error;
  }
  const uint8_t notAFont[] = "GIF89a....";
  host::PsfFont font;
  std::string error;
  EXPECT_FALSE(host::ParsePsf(notAFont, sizeof notAFont, &font, &error));
  EXPECT_EQ(error, "it is not a PSF font");

  // A gzip stream cut in the middle.
  const std::string path = TempPath("cut.psf.gz");
  WriteGzip(path, good);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> compressed(8192);
  compressed.resize(std::fread(compressed.data(), 1, compressed.size(), f));
  std::fclose(f);
  compressed.resize(compressed.size() / 2);
  WritePlain(path, compressed);
  EXPECT_FALSE(host::ReadPsfFile(path, &font, &error));

  EXPECT_FALSE(host::ReadPsfFile(TempPath("no-such-font.psf.gz"), &font, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(TextGlyphsTest, MissingCharactersAreBoxesAndOtherFontsFillGaps) {
  host::PsfFont first, second;
  std::string error;
  // The first font has 'A' and the right-pointing triangle only under its other
  // code point; the second has the smiley.
  auto a = Psf1({{}, {'A'}, {0x25B6}});
  auto b = Psf1({{}, {}, {}, {0x263A}, {'A'}});
  ASSERT_TRUE(host::ParsePsf(a.data(), a.size(), &first, &error));
  ASSERT_TRUE(host::ParsePsf(b.data(), b.size(), &second, &error));
  const host::TextGlyphs glyphs = host::GlyphsFromFonts({&first, &second});
  EXPECT_TRUE(glyphs.present['A']);
  EXPECT_EQ(glyphs.rows['A'][5], 1);  // the first font wins
  EXPECT_TRUE(glyphs.present[0x10]);
  EXPECT_EQ(glyphs.rows[0x10][5], 2);
  EXPECT_TRUE(glyphs.present[0x01]);
  EXPECT_EQ(glyphs.rows[0x01][5], 3);
  EXPECT_TRUE(glyphs.present[' ']);
  EXPECT_EQ(glyphs.rows[' '][5], 0);
  // 'B' is in neither: a box, with ink on its edges and a hollow middle.
  EXPECT_FALSE(glyphs.present['B']);
  int ink = 0;
  for (uint8_t row : glyphs.rows['B']) ink += __builtin_popcount(row);
  EXPECT_GT(ink, 20);
  EXPECT_EQ(glyphs.rows['B'][7] & 0x18, 0);
}

TEST(TextGlyphsTest, TheStandardFontsCoverTheWholeCodePage) {
  unsetenv("PIM_FONT");
  host::TextGlyphs glyphs;
  std::string error;
  ASSERT_TRUE(host::LoadTextGlyphs(&glyphs, &error)) << error;
  for (int c = 0; c < 256; ++c) EXPECT_TRUE(glyphs.present[c]) << "character " << c;
  // A few shapes: the full block is solid, the horizontal double line reaches
  // the cell's right edge (so that the ninth column can continue it).
  for (uint8_t row : glyphs.rows[0xDB]) EXPECT_EQ(row, 0xFF);
  EXPECT_EQ(glyphs.rows[0xCD][6] & 0x01, 0x01);
  EXPECT_EQ(glyphs.rows[0xC4][7], 0xFF);
}

TEST(TextGlyphsTest, AnUnusableFontIsNamedInTheMessage) {
  const std::string path = TempPath("missing-font.psf.gz");
  setenv("PIM_FONT", path.c_str(), 1);
  host::TextGlyphs glyphs;
  std::string error;
  EXPECT_FALSE(host::LoadTextGlyphs(&glyphs, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  // A font that is not 8x16.
  auto small = Psf1({{}, {'A'}});
  small[3] = 8;
  small.resize(4 + 256 * 8);
  small[2] = 0;
  WritePlain(path, small);
  EXPECT_FALSE(host::LoadTextGlyphs(&glyphs, &error));
  EXPECT_NE(error.find("not 8x16"), std::string::npos) << error;
  unsetenv("PIM_FONT");
  EXPECT_NE(std::string(host::kTextFontPackage), "");
}

// A FIFO (or a device) given as the font is refused at once: opening it would wait
// for a writer that never comes.
TEST(TextGlyphsTest, AFontThatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string path = TempPath("font-fifo");
  std::remove(path.c_str());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_EXIT(
      {
        alarm(5);  // a blocked open ends the child by the alarm, not with 0
        host::PsfFont font;
        std::string why;
        const bool read = host::ReadPsfFile(path, &font, &why);
        std::fprintf(stderr, "%s\n", why.c_str());
        std::exit(read ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "it is not a regular file");
  std::remove(path.c_str());
}

TEST(Cp437OutputTest, TerminalTextKeepsControlsAndShowsThePcGlyphs) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Str\xf6mmen\n", "Str\xc3\xb7mmen\n"},                    // F6h is the division sign
      {"[L\xe4s]\r\n", "[L\xce\xa3s]\r\n"},                      // E4h is capital sigma
      {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97"},  // double box corners
      {"\x01\x7f", "\x01\x7f"},                                  // a console acts on these
      {"plain ASCII", "plain ASCII"},
  };
  for (const Case& c : cases) {
    std::string out;
    os::AppendCp437AsUtf8(c.in.data(), c.in.size(), &out);
    EXPECT_EQ(out, c.out) << c.in;
  }
  EXPECT_EQ(os::Cp437ToUnicode(0x01), 0x263Au);  // on the screen, a smiley
}

}  // namespace
