// The colour manager: setter checks, converter choice, the arithmetic of
// each converter family, masks, gamma and palettes.

#include "pictures/GraphicColor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "pictures/GraphicStrings.h"

namespace {

// Runs f and hands back the message of an EColorConversionError as a copy, so it outlives the
// exception. An empty string means nothing was thrown, which lets a table of cases expect success
// with "". Any other exception type passes through and fails the test.
template <class F>
std::string ErrorThrownBy(F&& f) {
  try {
    f();
  } catch (const EColorConversionError& e) {
    return e.what();
  }
  return "";
}

// Depths are set before schemes, and sample counts are left to the schemes: choosing psIndexed,
// for one, brings the count to 1.
void Configure(TColorManager& cm, TPixelScheme from, TPixelScheme to, int sourceBits = 8,
               int targetBits = 8) {
  cm.SetSourceBitsPerSample(sourceBits);
  cm.SetTargetBitsPerSample(targetBits);
  cm.SetSourceScheme(from);
  cm.SetTargetScheme(to);
}

}  // namespace

TEST(GraphicColor, SettersCheckTheirValuesAndKeepTheOldOne) {
  TColorManager cm;
  for (int bits : {0, 3, 5, 32})
    EXPECT_EQ(ErrorThrownBy([&] { cm.SetSourceBitsPerSample(bits); }), gs::kInvalidColorDepth) << bits;
  // The four refused depths left the default of 8 in place.
  EXPECT_EQ(cm.SourceBitsPerSample(), 8);
  EXPECT_EQ(ErrorThrownBy([&] { cm.SetTargetSamplesPerPixel(2); }), gs::kInvalidSampleCount);
  EXPECT_EQ(cm.TargetSamplesPerPixel(), 3);
  // Sample count and scheme are linked in both directions: a count of 1 selects psIndexed, and
  // selecting psIndexed sets the count to 1.
  cm.SetSourceSamplesPerPixel(1);
  EXPECT_EQ(cm.SourceScheme(), psIndexed);
  cm.SetTargetScheme(psIndexed);
  EXPECT_EQ(cm.TargetSamplesPerPixel(), 1);
}

TEST(GraphicColor, DefaultManagerTurnsRGBIntoBGR) {
  TColorManager cm;
  const uint8_t in[] = {10, 20, 30, 1, 2, 3};
  uint8_t out[6] = {};
  // A list with one pointer means interleaved samples. The last number counts pixels, not bytes.
  cm.ConvertRow({in}, out, 2);
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{30, 20, 10, 3, 2, 1}));
}

TEST(GraphicColor, SchemePairsWithoutAConverterFail) {
  // An empty error marks a pair that does have a converter, so that case must run without
  // throwing.
  struct Case {
    TPixelScheme from, to;
    const char* error;
  } cases[] = {
      {psGray, psIndexed, gs::kIndexedConversion}, {psRGB, psIndexed, gs::kIndexedConversion},
      {psIndexed, psBGR, gs::kIndexedConversion},  {psCMYK, psGray, gs::kNoConversion},
      {psCMY, psBGR, gs::kNoConversion},           {psGrayAlpha, psIndexed, ""},
  };
  for (const Case& c : cases) {
    TColorManager cm;
    cm.SetSourceScheme(c.from);
    cm.SetTargetScheme(c.to);
    uint8_t in[8] = {}, out[8] = {};
    EXPECT_EQ(ErrorThrownBy([&] { cm.ConvertRow({in}, out, 1); }), c.error) << int(c.from) << "->" << int(c.to);
    // A failed choice stays failed until a setting changes.
    if (*c.error) {
      // Nothing was set between the two calls, so the manager must not take the failed choice for
      // a finished one and return quietly.
      EXPECT_EQ(ErrorThrownBy([&] { cm.ConvertRow({in}, out, 1); }), c.error);
    }
  }
}

TEST(GraphicColor, IndexedRescalesBetweenDepths) {
  TColorManager cm;
  Configure(cm, psIndexed, psIndexed, 4, 8);
  // The high nibble is the first pixel. Each index is stretched to the full range: 1 x 255 / 15 =
  // 17 and 15 becomes 255.
  const uint8_t nibbles[] = {0x1F};
  uint8_t bytes[2] = {};
  cm.ConvertRow({nibbles}, bytes, 2);
  EXPECT_EQ(bytes[0], 17);
  EXPECT_EQ(bytes[1], 255);
  Configure(cm, psIndexed, psIndexed, 8, 4);
  // The way back: 255 becomes 15 in the high nibble and 17 becomes 1 in the low one, which packs
  // to 0xF1.
  const uint8_t wide[] = {255, 17};
  uint8_t packed[1] = {};
  cm.ConvertRow({wide}, packed, 2);
  EXPECT_EQ(packed[0], 0xF1);
  // 16-bit indexes into 8 bits, high byte first.
  Configure(cm, psIndexed, psIndexed, 16, 8);
  cm.SourceOptions = optSwapBytes;
  const uint8_t big[] = {0xFF, 0xFF, 0x01, 0x01};
  uint8_t narrow[2] = {};
  cm.ConvertRow({big}, narrow, 2);
  EXPECT_EQ(narrow[0], 255);
  // 0x0101 is 257, and 257 x 255 / 65535 = 1.
  EXPECT_EQ(narrow[1], 1);
}

TEST(GraphicColor, MaskWritesOnlyThePassPixels) {
  TColorManager cm;
  Configure(cm, psIndexed, psIndexed, 8, 8);
  const uint8_t in[] = {7, 9};
  // The 0xEE filler shows which target pixels were left alone.
  std::vector<uint8_t> out(16, 0xEE);
  // The mask's top bit stands for the first pixel and the mask repeats every eight, so 0x80
  // selects pixels 0 and 8 of 16. The source moves on only for a written pixel, which is why two
  // input bytes are enough.
  cm.ConvertRow({in}, out.data(), 16, 0x80);
  for (size_t i = 0; i < 16; ++i) EXPECT_EQ(out[i], i == 0 ? 7 : i == 8 ? 9 : 0xEE) << i;
  // The same for RGB: the source holds only the written pixels.
  TColorManager rgb;
  const uint8_t px[] = {1, 2, 3, 4, 5, 6};
  std::vector<uint8_t> row(16 * 3, 0);
  // The count is again the width of the target, 16, although the source has two pixels. Output is
  // BGR, so the first byte of each written pixel is the source's third sample: 3, then 6.
  rgb.ConvertRow({px}, row.data(), 16, 0x80);
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[8 * 3], 6);
  EXPECT_EQ(row[3], 0);
}

TEST(GraphicColor, SixteenBitSamples) {
  TColorManager cm;
  Configure(cm, psRGB, psBGR, 16, 8);
  // The last sample lands first in BGR: 32768 x 255 / 65535 is 127.5, cut to 127 and not rounded
  // up.
  const uint16_t in[] = {65535, 0, 32768};
  uint8_t out[3] = {};
  cm.ConvertRow({reinterpret_cast<const uint8_t*>(in)}, out, 1);
  EXPECT_EQ(out[0], 127);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 255);

  TColorManager grey;
  grey.SetSourceScheme(psGrayAlpha);
  grey.SetTargetScheme(psIndexed);
  grey.SetSourceBitsPerSample(16);
  // Pairs of grey and alpha, of which only the grey reaches the target. 257 is the smallest value
  // that gives 1; 256 still falls to 0.
  const uint16_t g[] = {65535, 0, 257, 0, 256, 0};
  uint8_t gout[3] = {};
  grey.ConvertRow({reinterpret_cast<const uint8_t*>(g)}, gout, 3);
  EXPECT_EQ(std::vector<uint8_t>(gout, gout + 3), (std::vector<uint8_t>{255, 1, 0}));

  grey.SourceOptions = optSwapBytes;
  // Read in the other byte order this would be 0xFF00 and give 254, so a result of 0 proves the
  // swap took place.
  const uint8_t swapped[] = {0x00, 0xFF, 0, 0};  // read as 0x00FF high byte first
  uint8_t sout[1] = {};
  grey.ConvertRow({swapped}, sout, 1);
  EXPECT_EQ(sout[0], 0);
  const uint8_t swapped2[] = {0xFF, 0x00, 0, 0};
  grey.ConvertRow({swapped2}, sout, 1);
  EXPECT_EQ(sout[0], 254);  // 0xFF00 x 255 div 65535

  TColorManager four;
  four.SetSourceBitsPerSample(4);
  four.SetSourceScheme(psGrayAlpha);
  four.SetTargetScheme(psIndexed);
  uint8_t untouched[2] = {0xAB, 0xCD};
  const uint8_t src[2] = {0x12, 0x34};
  // With 4-bit samples this pair neither throws nor writes: the target byte keeps its old value.
  four.ConvertRow({src}, untouched, 2);
  EXPECT_EQ(untouched[0], 0xAB);
}

TEST(GraphicColor, ColourSpaces) {
  struct Case {
    TPixelScheme from, to;
    uint8_t opts;
    std::vector<uint8_t> in, want;
  } cases[] = {
      {psCMYK, psRGB, 0, {0, 0, 0, 255}, {0, 0, 0}},
      {psCMYK, psRGB, 0, {100, 0, 0, 0}, {155, 255, 255}},
      {psCMYK, psBGR, 0, {100, 50, 0, 0}, {255, 205, 155}},
      {psYCbCr, psBGR, 0, {0, 156, 137}, {0, 0, 0}},
      {psYCbCr, psBGR, 0, {188, 156, 137}, {255, 255, 255}},
      {psCIELab, psRGB, optLabScaledL | optLabOffsetChroma, {255, 128, 128}, {255, 255, 255}},
      {psCIELab, psRGB, 0, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TColorManager cm;
    // The count is set before the scheme because a count can select a scheme of its own; the later
    // call then decides.
    cm.SetSourceSamplesPerPixel(int(c.in.size()));
    cm.SetSourceScheme(c.from);
    cm.SetTargetScheme(c.to);
    cm.SourceOptions = c.opts;
    std::vector<uint8_t> out(3);
    cm.ConvertRow({c.in.data()}, out.data(), 1);
    EXPECT_EQ(out, c.want) << int(c.from);
  }
  // Planar CMYK gives the same as interleaved.
  TColorManager cm;
  cm.SetSourceSamplesPerPixel(4);
  cm.SetSourceScheme(psCMYK);
  const uint8_t c[] = {100, 10}, m[] = {50, 20}, y[] = {0, 30}, k[] = {0, 40};
  uint8_t out[6];
  // Four pointers mean one plane per ink. The target is still the default BGR, so the last byte of
  // a pixel is red, made from cyan and black: 10 + 40 - 400 / 255 = 49, giving 206.
  cm.ConvertRow({c, m, y, k}, out, 2);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 205);
  EXPECT_EQ(out[2], 155);
  EXPECT_EQ(out[5], 255 - (10 + 40 - 10 * 40 / 255));
}

TEST(GraphicColor, GammaTable) {
  TColorManager cm;
  EXPECT_EQ(cm.GammaTable()[128], 186);
  EXPECT_EQ(cm.GammaTable()[0], 0);
  EXPECT_EQ(cm.GammaTable()[255], 255);
  cm.SetGamma(0, 0);
  // Zero for both values leaves a usable curve: entry 128 is still 186.
  EXPECT_EQ(cm.GammaTable()[128], 186);
  // The exponent is one over the product of both values. Here the product is 1, so the table maps
  // each index to itself.
  cm.SetGamma(1 / 2.2f, 2.2f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(cm.GammaTable()[size_t(i)], i);
  cm.SetGamma(1.0f, 2.2f);
  // The table is applied to a row on request through this option. Red 128 becomes 186 and comes
  // out last in BGR, while 0 and 255 are fixed points.
  cm.TargetOptions = optGamma;
  const uint8_t in[] = {128, 0, 255};
  uint8_t out[3];
  cm.ConvertRow({in}, out, 1);
  EXPECT_EQ(out[2], 186);
  EXPECT_EQ(out[0], 255);
}

// The arguments are samples per pixel, then bits per sample. 16-bit samples get the same formats
// as 8-bit ones, and 2-bit indexes go into 4-bit pixels.
TEST(GraphicColor, PixelFormats) {
  EXPECT_EQ(TColorManager::PixelFormatFor(3, 8), pf24bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(4, 16), pf32bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(1, 16), pf8bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(1, 2), pf4bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(1, 1), pf1bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(3, 4), pf15bit);
  EXPECT_EQ(TColorManager::PixelFormatFor(4, 4), pfCustom);
}

TEST(GraphicColor, Palettes) {
  TColorManager cm;
  cm.SetTargetSamplesPerPixel(1);
  const auto inverted = cm.CreateGrayscalePalette(true);
  ASSERT_EQ(inverted.size(), 256u);
  EXPECT_EQ(inverted[0].rgbRed, 255);
  EXPECT_EQ(inverted[255].rgbRed, 0);
  cm.SetTargetBitsPerSample(4);
  const auto sixteen = cm.CreateGrayscalePalette(false);
  ASSERT_EQ(sixteen.size(), 16u);
  // Sixteen greys lie 255 / 15 = 17 apart.
  EXPECT_EQ(sixteen[1].rgbGreen, 17);

  // 16 colours of 4-bit indexes into an 8-bit target: each repeated over
  // the 17 entries its rescaled index covers.
  TColorManager pm;
  pm.SetSourceBitsPerSample(4);
  pm.SetTargetBitsPerSample(8);
  std::vector<uint8_t> triples(16 * 3);
  for (int i = 0; i < 16; ++i) triples[size_t(i * 3)] = uint8_t(i * 10);
  // Target entry i takes source colour i / 17: 33 gives colour 1, 34 gives colour 2, 254 gives
  // colour 14 and only 255 reaches colour 15.
  const auto palette = pm.CreatePaletteFromPlanes({triples.data()}, 0, 16, false);
  ASSERT_EQ(palette.size(), 256u);
  EXPECT_EQ(palette[17].rgbRed, 10);
  EXPECT_EQ(palette[33].rgbRed, 10);
  EXPECT_EQ(palette[34].rgbRed, 20);
  EXPECT_EQ(palette[255].rgbRed, 150);
  EXPECT_EQ(palette[254].rgbRed, 140);

  // Blue-first quadruples and 16-bit planes high byte first.
  TColorManager qm;
  // The fourth byte of an entry is dropped: 99 goes in and the reserved field comes out as 0.
  const uint8_t quads[] = {1, 2, 3, 99};
  const auto q = qm.CreatePaletteFromPlanes({quads}, 1, 1, true);
  EXPECT_EQ(q[0], (TRGBQuad{1, 2, 3, 0}));
  qm.SourceOptions = optSwapBytes;
  const uint8_t r[] = {0xFF, 0xFF}, g[] = {0x80, 0x00}, b[] = {0x00, 0x00};
  // The source depth is still the default 8, so the 16-bit reading comes from the format argument.
  // Green 0x8000 is cut to 127, as in a converted row.
  const auto p16 = qm.CreatePaletteFromPlanes({r, g, b}, 6, 1, false);
  EXPECT_EQ(p16[0], (TRGBQuad{0, 127, 255, 0}));
}
