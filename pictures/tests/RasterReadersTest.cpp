// The readers' common ground: the format registry, the size limit, and
// that a failed load leaves the picture as it was.

#include "pictures/RasterReaders.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "pictures/GraphicStrings.h"
#include "platform/gui/Jpeg.h"

namespace {

QString DescriptionOf(const QString& extension) {
  for (const TFileFormat& f : TPicture::FileFormats())
    if (f.extension == extension) return f.description;
  return {};
}

// Classes of the registry tests alone, so that unregistering them leaves
// the readers' own registrations in the picture class alone.
class TRegistryTestA : public TBitmap {
 public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TRegistryTestA>(*this); }
};
class TRegistryTestB : public TBitmap {
 public:
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TRegistryTestB>(*this); }
};

// The class the picture class makes for the extension; null when none.
template <class T>
bool PictureClassServes(const QString& extension) {
  const TGraphicFactory create = TPicture::FactoryFor(extension);
  return create && dynamic_cast<T*>(create().get()) != nullptr;
}

}  // namespace

TEST(RasterReaders, RegistrationReachesThePictureClassOnce) {
  RegisterRasterFormats();
  RegisterRasterFormats();  // a second call changes nothing
  ASSERT_NE(FileFormatList(), nullptr);
  EXPECT_EQ(DescriptionOf("vst"), "Truevision images");
  EXPECT_EQ(DescriptionOf("tif"), "PC TIF images");
  EXPECT_EQ(DescriptionOf("dib"), "Device independant Windows bitmaps");
  const auto tga = TPicture::FactoryFor("TGA");
  ASSERT_TRUE(tga);
  EXPECT_NE(dynamic_cast<TTargaGraphic*>(tga().get()), nullptr);
  // "jpeg" came with no common description: the class keeps "JPG images".
  const TFileFormatList& list = *FileFormatList();
  const int jpeg = list.FindGraphicClass(typeid(TJPEGImage));
  ASSERT_GE(jpeg, 0);
  EXPECT_EQ(list.ClassList()[size_t(jpeg)]->description, "JPG images");
  EXPECT_EQ(list.ClassList()[size_t(jpeg)]->count, 2);
  EXPECT_EQ(list.FindExtension("TIFF"), list.FindExtension("tiff"));
  EXPECT_EQ(list.FindExtension(""), -1);
}

TEST(RasterReaders, RegistryRefusesTwiceAndMovesOnReplace) {
  TFileFormatList list;
  list.RegisterFileFormat<TRegistryTestA>("rastertest-a", "Test A images", "", 8, false);
  try {
    list.RegisterFileFormat<TRegistryTestB>("RASTERTEST-A", "", "", 8, false);
    ADD_FAILURE() << "registered twice";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Attempt to register RASTERTEST-A files twice.");
  }
  EXPECT_EQ(list.ExtensionList()[0]->classEntry->graphicClass, std::type_index(typeid(TRegistryTestA)));
  // Replacing moves the extension; its old class had no other and goes.
  list.RegisterFileFormat<TRegistryTestB>("rastertest-a", "Test B images", "", 8, true);
  EXPECT_EQ(list.FindGraphicClass(typeid(TRegistryTestA)), -1);
  EXPECT_EQ(list.ExtensionList()[0]->classEntry->graphicClass, std::type_index(typeid(TRegistryTestB)));
  EXPECT_EQ(DescriptionOf("rastertest-a"), "Test B images");
  EXPECT_TRUE(PictureClassServes<TRegistryTestB>("rastertest-a"));
}

// Unregistering reaches the picture class once a class has no extension
// left in the list: until then the class keeps serving all of them there.
TEST(RasterReaders, UnregisteringAClassReachesThePictureClass) {
  {
    TFileFormatList list;
    list.RegisterFileFormat<TRegistryTestA>("unreg-a1", "A", "", 8, false);
    list.RegisterFileFormat<TRegistryTestA>("unreg-a2", "", "", 8, false);
    list.RegisterFileFormat<TRegistryTestB>("unreg-b1", "B", "", 8, false);
    list.RegisterFileFormat<TRegistryTestB>("unreg-b2", "", "", 8, false);

    list.UnregisterFileFormat<TRegistryTestA>("unreg-a1");
    EXPECT_EQ(list.FindExtension("unreg-a1"), -1);
    EXPECT_GE(list.FindGraphicClass(typeid(TRegistryTestA)), 0);
    EXPECT_TRUE(PictureClassServes<TRegistryTestA>("unreg-a1"));
    EXPECT_TRUE(PictureClassServes<TRegistryTestA>("unreg-a2"));
    list.UnregisterFileFormat<TRegistryTestA>("UNREG-A2");
    EXPECT_EQ(list.FindGraphicClass(typeid(TRegistryTestA)), -1);
    EXPECT_FALSE(TPicture::FactoryFor("unreg-a1"));
    EXPECT_FALSE(TPicture::FactoryFor("unreg-a2"));
    EXPECT_TRUE(PictureClassServes<TRegistryTestB>("unreg-b1"));

    // An empty extension takes the class with all its extensions.
    list.UnregisterFileFormat<TRegistryTestB>("");
    EXPECT_TRUE(list.ExtensionList().empty());
    EXPECT_TRUE(list.ClassList().empty());
    EXPECT_FALSE(TPicture::FactoryFor("unreg-b1"));
    EXPECT_FALSE(TPicture::FactoryFor("unreg-b2"));
    QTemporaryDir dir;
    EXPECT_THROW(TPicture().LoadFromFile(dir.filePath("x.unreg-b2")), EInvalidGraphic);

    list.RegisterFileFormat<TRegistryTestA>("unreg-left", "A", "", 8, false);
    EXPECT_TRUE(PictureClassServes<TRegistryTestA>("unreg-left"));
  }
  // A list that goes takes its classes from the picture class with it.
  EXPECT_FALSE(TPicture::FactoryFor("unreg-left"));
}

TEST(RasterReaders, UnregisteringTheReadersLeavesNoneOfTheirExtensions) {
  RegisterRasterFormats();
  ASSERT_TRUE(PictureClassServes<TPCXGraphic>("pcc"));
  UnregisterRasterFormats();
  EXPECT_EQ(FileFormatList(), nullptr);
  for (const char* extension : {"tga", "tif", "fax", "pcx", "pcc", "scr", "png", "psd", "psp", "sgi",
                                "bw",  "cel", "pcd", "ppm", "cut", "rla", "rle", "jpg", "wmf", "ico"}) {
    SCOPED_TRACE(extension);
    EXPECT_FALSE(TPicture::FactoryFor(extension));
  }
  RegisterRasterFormats();
  EXPECT_TRUE(PictureClassServes<TTargaGraphic>("tga"));
  EXPECT_TRUE(PictureClassServes<TBitmap>("rle"));
}

TEST(RasterReaders, FailedLoadKeepsThePicture) {
  TTargaGraphic tga;
  // 2 x 1 true colour, bottom-up.
  const char good[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6};
  tga.LoadFromBytes(QByteArray(good, sizeof good));
  ASSERT_EQ(tga.Width(), 2);
  EXPECT_EQ(tga.Dib().GetColor(1, 0), 0x040506u);
  EXPECT_THROW(tga.LoadFromBytes(QByteArray(good, 20)), EInvalidGraphic);
  EXPECT_EQ(tga.Width(), 2);
  EXPECT_EQ(tga.Dib().GetColor(1, 0), 0x040506u);
}

TEST(RasterReaders, HugeDimensionsAreRefusedBeforeAllocation) {
  TDib dib;
  try {
    AllocateRaster(dib, 1 << 20, 1 << 20, pf32bit, "Test");
    ADD_FAILURE();
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Cannot load image. The Test image is too large.");
  }
  EXPECT_TRUE(dib.Empty());
  EXPECT_THROW(AllocateRaster(dib, 0, 5, pf8bit, "Test"), EInvalidGraphic);
}

TEST(RasterReaders, SharedRoutines) {
  uint16_t shorts[] = {0x1234, 0xABCD};
  SwapShort(shorts, 2);
  EXPECT_EQ(shorts[0], 0x3412);
  EXPECT_EQ(shorts[1], 0xCDAB);
  EXPECT_EQ(SwapLong(0x11223344), 0x44332211u);
  uint8_t row[] = {10, 20, 30, 1, 2, 3, 250, 250, 250};
  Depredict3(row, 2);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 9), (std::vector<uint8_t>{10, 20, 30, 11, 22, 33, 5, 16, 27}));
  EXPECT_EQ(GraphicMessage(gs::kImageNotSupported, gs::kCompression, "PNG"),
            "Cannot load image. The compression scheme is not supported for PNG files.");
}

// Saving a format the readers only read raises an error rather than
// writing an empty file that looks saved.
TEST(RasterReaders, ReadOnlyFormatsRefuseToSave) {
  struct Case {
    std::unique_ptr<TRasterGraphic> graphic;
    const char* message;
  };
  Case cases[] = {
      {std::make_unique<TTIFFGraphic>(), "Cannot save TIF/TIFF images; save the picture as a bitmap."},
      {std::make_unique<TPCXGraphic>(), nullptr},
      {std::make_unique<TPCDGraphic>(), nullptr},
  };
  for (Case& c : cases) {
    c.graphic->SetSize(2, 2);
    try {
      c.graphic->SaveToBytes();
      ADD_FAILURE() << "saved";
    } catch (const EInvalidGraphicOperation& e) {
      if (c.message) {
        EXPECT_STREQ(e.what(), c.message);
      }
      EXPECT_EQ(std::string(e.what()).rfind("Cannot save ", 0), 0u) << e.what();
    }
  }
}
