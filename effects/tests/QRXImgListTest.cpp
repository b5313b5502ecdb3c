// Image lists: the strip and its cells, masks, sizes and limits, the
// client queries of the three containers, the item record and the
// library-wide image list.

#include <gtest/gtest.h>

#include "effects/QRXDraw.h"
#include "effects/QRXImgList.h"
#include "platform/core/Streams.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"

namespace {

TBitmap SolidImage(int width, int height, TColor colour) {
  TBitmap b;
  b.SetSize(width, height);
  b.Canvas().Brush().SetColor(colour);
  b.Canvas().FillRect(Rect(0, 0, width, height));
  return b;
}

TEST(QRXImageListItem, StripGrowsByAllocByAndStopsAt32768Pixels) {
  TQRXImageListItem item;
  EXPECT_EQ(item.ImageStrip().Width(), 0);
  const TBitmap image = SolidImage(16, 16, clRed);
  item.Add(&image);
  // AllocBy is 4 here: the first image makes the strip 4 * 16 = 64 pixels wide, images two to four
  // fill the spare cells, and the fifth adds another four.
  EXPECT_EQ(item.ImageStrip().Width(), 64);
  for (int i = 0; i < 3; ++i) item.Add(&image);
  EXPECT_EQ(item.ImageStrip().Width(), 64);
  item.Add(&image);
  EXPECT_EQ(item.ImageStrip().Width(), 128);

  TQRXImageListItem full;
  // Growing 256 cells at a time, the strip reaches 2048 * 16 = 32768 pixels in eight steps. Image
  // 2049 would pass the limit, so Add throws and leaves the count alone.
  full.SetAllocBy(256);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(full.Add(nullptr), i);
  EXPECT_THROW(full.Add(nullptr), EInvalidGraphicOperation);
  EXPECT_EQ(full.Count(), 2048);
}

TEST(QRXImageListItem, SizesAreCheckedAndOnlyTheFirstCellIsTaken) {
  TQRXImageListItem item;
  TBitmap wide = SolidImage(32, 16, clRed);
  wide.Canvas().Brush().SetColor(clBlue);
  wide.Canvas().FillRect(Rect(16, 0, 32, 16));
  ASSERT_EQ(item.Add(&wide), 0);
  // Column 15 is the last one copied; the blue half beyond it makes no second image.
  EXPECT_EQ(item.GetPixel({15, 0}, 0), clRed);
  EXPECT_EQ(item.Count(), 1);

  const TBitmap low = SolidImage(16, 15, clRed);
  try {
    item.Add(&low);
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid image size");
  }
  EXPECT_EQ(item.Count(), 1);
  // Add(nullptr) alone makes a blank cell, but with a mask 15 pixels high it returns -1 instead of
  // throwing.
  EXPECT_EQ(item.Add(nullptr, &low), -1);
  EXPECT_THROW(TQRXImageListItem::CreateSized(0, 16), EInvalidGraphicOperation);

  // The same width keeps the images; another drops them.
  item.SetWidth(16);
  EXPECT_EQ(item.Count(), 1);
  item.SetWidth(8);
  EXPECT_EQ(item.Count(), 0);
}

TEST(QRXImageListItem, MaskedDrawShowsTheBackgroundThroughTheMask) {
  TQRXImageListItem item;
  item.SetMasked(true);
  TBitmap image = SolidImage(16, 16, clRed);
  image.Canvas().Brush().SetColor(clFuchsia);
  image.Canvas().FillRect(Rect(0, 0, 8, 16));
  ASSERT_EQ(item.Add(&image), 0);
  item.ReplaceMasked(0, &image, clFuchsia);
  EXPECT_TRUE(item.CellMasked(0));
  TBitmap target = SolidImage(20, 20, clLime);
  item.Draw(target.Canvas(), 2, 2, 0);
  // The cell is drawn at (2, 2), so target (4, 4) is image column 2, in the fuchsia half, and (12,
  // 4) is column 10, in the red half.
  EXPECT_EQ(target.Canvas().Pixel(4, 4), clLime);  // the transparent half
  EXPECT_EQ(target.Canvas().Pixel(12, 4), clRed);
  EXPECT_EQ(target.Canvas().Pixel(1, 1), clLime);  // outside the cell

  // A masked add without a mask blacks the mask cell: drawn opaque.
  item.Add(&image);
  EXPECT_FALSE(item.CellMasked(1));
  TBitmap opaque = SolidImage(16, 16, clLime);
  item.Draw(opaque.Canvas(), 0, 0, 1);
  EXPECT_EQ(opaque.Canvas().Pixel(4, 4), clFuchsia);
}

TEST(QRXImageListItem, SavedItemKeepsOnlyItsCellsAndReadsBack) {
  TQRXImageListItem item;
  item.SetDescription("frames");
  item.SetMasked(true);
  const TColor colours[] = {clRed, clLime, clBlue};
  for (TColor c : colours) {
    const TBitmap image = SolidImage(16, 16, c);
    item.Add(&image);
  }
  EXPECT_EQ(item.ImageStrip().Width(), 64);
  for (const bool compressed : {false, true}) {
    item.SetCompressed(compressed);
    TMemoryStream stream;
    item.WriteData(stream);
    // Writing trims the item's own strip too, from four cells to the three in use: 3 * 16 = 48.
    // The second pass starts from the trimmed strip.
    EXPECT_EQ(item.ImageStrip().Width(), 48);
    stream.SetPosition(0);
    TQRXImageListItem back;
    back.ReadData(stream);
    // The reader must stop exactly at the end of its record, or data stored after it would be
    // misread.
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(back.Description(), "frames");
    EXPECT_TRUE(back.Masked());
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(back.GetPixel({3, 3}, i), colours[i]) << i;
  }
}

TEST(QRXImageListItem, DamagedRecordsAreRefusedAndChangeNothing) {
  TQRXImageListItem item;
  const TBitmap image = SolidImage(16, 16, clRed);
  item.Add(&image);
  TMemoryStream good;
  item.WriteData(good);
  const std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(good.Memory()),
                                        static_cast<const std::uint8_t*>(good.Memory()) + good.Size());
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  // Header byte, then Height at 1, Width at 5, AllocBy at 9, Masked at 13,
  // the count at 14.
  const Case cases[] = {{"zero height", 1, 0}, {"huge width", 7, 0x7F}, {"huge count", 17, 0x40},
                        {"count past the strip", 14, 9}};
  // Each case spoils a copy of one valid record. Numbers are stored low byte first, so 0x7F at
  // byte 7 makes the width 0x7F0010, and 0x40 at byte 17 makes the count 0x40000001. A count of 9
  // needs 144 pixels, but the saved strip is 16 wide.
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = bytes;
    if (c.at == 1) bad[1] = bad[2] = bad[3] = bad[4] = 0;
    bad[c.at] = c.value;
    TMemoryStream stream;
    stream.WriteBuffer(bad.data(), std::int64_t(bad.size()));
    stream.SetPosition(0);
    TQRXImageListItem target;
    // The target holds blue and the record red, so a half-applied read would show. ReadData has to
    // check a record before it replaces the images.
    const TBitmap blue = SolidImage(16, 16, clBlue);
    target.Add(&blue);
    EXPECT_ANY_THROW(target.ReadData(stream)) << c.what;
    EXPECT_EQ(target.Count(), 1) << c.what;
    EXPECT_EQ(target.GetPixel({0, 0}, 0), clBlue) << c.what;
  }
  // Cut short anywhere: an error, never a crash.
  for (std::size_t n = 0; n < bytes.size(); n += 7) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), std::int64_t(n));
    stream.SetPosition(0);
    TQRXImageListItem target;
    EXPECT_ANY_THROW(target.ReadData(stream)) << n;
  }
}

TEST(QRXImageList, ClientQueriesAndOutOfRangeDefaults) {
  TQRXImageList list;
  auto* item = list.Items(list.Add());
  TBitmap strip = SolidImage(16, 16, clRed);
  item->Add(&strip);
  item->Add(&strip);
  TBitmap third = SolidImage(16, 16, clBlue);
  third.Canvas().SetPixel(0, 0, clYellow);
  item->Add(&third);
  EXPECT_EQ(list.GetCount(0), 3);
  EXPECT_EQ(list.GetCount(1), -1);
  EXPECT_EQ(list.GetImageSize(0, 1), 16);
  EXPECT_EQ(list.GetImageSize(3, 0), 0);
  EXPECT_TRUE(list.IsValid(0, 2));
  EXPECT_FALSE(list.IsValid(0, 3));
  EXPECT_EQ(list.GetImageRect(0, 2), Rect(32, 0, 48, 16));
  EXPECT_EQ(list.GetPixel({0, 0}, 0, 2), clYellow);
  EXPECT_EQ(list.GetPixel({0, 0}, 5, 0), TColor(0xFFFFFF));
  // The answer is blue although pixel (0, 0) is yellow, so the transparent colour is not read from
  // the top-left corner.
  EXPECT_EQ(list.GetTransparentColor(0, 2), clBlue);
  TBitmap copy;
  list.GetBitmap(0, 2, copy);
  EXPECT_EQ(copy.Width(), 16);
  EXPECT_EQ(copy.Canvas().Pixel(0, 0), clYellow);
  // The queries above answer a bad index with a default value; GetBitmap throws.
  EXPECT_THROW(list.GetBitmap(0, 3, copy), EListError);

  TQRXBitmapList bitmaps;
  bitmaps.Add();
  EXPECT_EQ(bitmaps.GetCount(0), 0);
  // A missing item counts 0 here but -1 in the image list, so a caller that handles both
  // containers cannot rely on -1 alone.
  EXPECT_EQ(bitmaps.GetCount(4), 0);
  bitmaps.Items(0)->SetBitmap(SolidImage(5, 6, clRed));
  EXPECT_EQ(bitmaps.GetCount(0), 1);
  // An item holds one bitmap, so the image index 9 makes no difference to the rectangle.
  EXPECT_EQ(bitmaps.GetImageRect(0, 9), Rect(0, 0, 5, 6));
}

TEST(QRXImageList, ContainerRecordRoundTripsAndChangesReachLinks) {
  TQRXImageList list;
  list.SetDefaultPixelFormat(TQRXSavePixelFormat::spf8bit);
  auto* item = list.Items(list.Add());
  const TBitmap image = SolidImage(16, 16, clRed);
  item->Add(&image);
  TQRXChangeLink link;
  int heard = 0;
  link.OnChange = [&](TComponent* sender) {
    EXPECT_EQ(sender, &list);
    ++heard;
  };
  // Registered after the first Add, so the link hears the second one alone. The sender is the
  // list, not the item that changed.
  list.RegisterChanges(&link);
  item->Add(&image);
  EXPECT_EQ(heard, 1);

  TMemoryStream stream;
  list.SaveToStream(stream, true);
  stream.SetPosition(0);
  TQRXImageList back;
  back.LoadFromStream(stream, true);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetCount(0), 2);

  TQRXImageList copy;
  copy.Assign(list);
  EXPECT_EQ(copy.DefaultPixelFormat(), TQRXSavePixelFormat::spf8bit);
  EXPECT_EQ(copy.GetCount(0), 2);
}

TEST(QRXImageListConnector, ShowsTheClassLibraryListsAndForgetsFreedOnes) {
  TQRXImageListConnector connector;
  auto* images = new TImageList;
  images->SetName("Glyphs");
  const TBitmap image = SolidImage(16, 16, clRed);
  images->Add(image);
  TQRXBorImageListItem& entry = connector.AddImageList();
  int changes = 0;
  // Set after AddImageList, so that call is not counted. The count is 1 after the assignment and 3
  // after the rename and the Add to the connected list.
  connector.OnChange = [&](TComponent*) { ++changes; };
  entry.SetImageList(images);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(entry.DisplayName(), "Glyphs");
  entry.SetName("Frames");
  EXPECT_EQ(connector.Items(0)->Description(), "Frames");
  EXPECT_EQ(connector.GetCount(0), 1);
  EXPECT_EQ(connector.GetCount(1), -1);
  EXPECT_TRUE(connector.IsValid(0, 0));
  images->Add(image);
  EXPECT_EQ(changes, 3);
  TBitmap copy;
  // Image 1 was added after the list was connected, so the connector reads the live list and not a
  // snapshot.
  connector.GetBitmap(0, 1, copy);
  EXPECT_EQ(copy.Canvas().Pixel(4, 4), clRed);
  EXPECT_TRUE(IsImageListConnector(&connector));
  EXPECT_FALSE(IsImageListConnector(&GlobalContainer().ImageList()));
  delete images;
  // Deleting the list clears the entry's pointer, so later queries find no list instead of a freed
  // one.
  EXPECT_EQ(entry.ImageList(), nullptr);
  EXPECT_FALSE(connector.IsValid(0, 0));
}

TEST(QRXImageList, LibraryWideListsAreNamedInFormFiles) {
  EXPECT_EQ(WriteGlobalListRef(&GlobalContainer().ImageList()), "QRXIML30");
  EXPECT_EQ(WriteGlobalListRef(&GlobalContainer().BitmapList()), "QRXBML30");
  TQRXImageList own;
  EXPECT_EQ(WriteGlobalListRef(&own), "");
  // Reading a name must give back the very same object, not an equal copy, so the pointers are
  // compared.
  EXPECT_EQ(ReadGlobalListRef("QRXIML30"), &GlobalContainer().ImageList());
  EXPECT_TRUE(IsGlobalImageList(&GlobalContainer().ImageList()));
  EXPECT_FALSE(IsGlobalImageList(&own));
}

TEST(QRXImageList, StyledDrawingLeavesTheBackgroundOut) {
  for (const bool masked : {false, true}) {
    SCOPED_TRACE(masked);
    TQRXImageList list;
    auto* item = list.Items(list.Add());
    item->SetMasked(masked);
    TBitmap image = SolidImage(16, 16, clFuchsia);
    image.Canvas().Brush().SetColor(clRed);
    image.Canvas().FillRect(Rect(4, 4, 12, 12));
    // Add(nullptr) makes a blank cell, and ReplaceMasked then fills it and builds its mask from
    // fuchsia. Add(&image) alone would leave a masked item's cell opaque.
    if (masked)
      item->ReplaceMasked(item->Add(nullptr), &image, clFuchsia);
    else
      item->Add(&image);
    TBitmap target = SolidImage(40, 40, clLime);
    // Without a mask the caller asks for the transparent colour.
    const unsigned style = kQRXDrawCenter | (masked ? 0 : kQRXDrawMaskColor);
    // Centring puts the image at (40 - 16) / 2 = 12. Target (20, 20) is then image pixel (8, 8),
    // inside the red square, and (13, 13) is image pixel (1, 1), fuchsia that must not be drawn.
    const TRect drawn = list.DrawStyled(target.Canvas(), Rect(0, 0, 40, 40), 0, 0, style);
    EXPECT_EQ(drawn, Rect(12, 12, 28, 28));
    EXPECT_EQ(target.Canvas().Pixel(20, 20), TColor(clRed));
    EXPECT_EQ(target.Canvas().Pixel(13, 13), TColor(clLime));
    EXPECT_EQ(target.Canvas().Pixel(2, 2), TColor(clLime));
  }
}

}  // namespace
