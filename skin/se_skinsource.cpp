/*
 * Holds a skin in memory (five descriptive strings, a bitmap list and the top-level objects) and
 * moves it to and from files and streams. For a skin file the extension picks a filter from a
 * registry, and the filter reads or writes a body of strings, counted bitmaps and counted objects;
 * a second route uses readable text with PNG pictures beside it. Each body reader and the text
 * reader fill a temporary source and swap it in at the end, so a failed load leaves the old skin
 * in place. Bitmaps come before objects because objects keep a pointer to the bitmap list, which
 * Swap must set again.
 */
#include "skin/se_skinsource.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <filesystem>
#include <set>
#include <span>
#include <utility>

#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/FileUtils.h"
#include "platform/gui/BmpCodec.h"
#include "platform/gui/Graphic.h"
#include "skin/se_objectclasses.h"
#include "skin/se_stream.h"

namespace {

// Four raw bytes with no terminating zero; the compressed filter compares and writes exactly four.
constexpr char kSignature[4] = {'T', 'B', 'L', 'Z'};
// The least bytes a bitmap record or an object record takes.
constexpr std::int64_t kMinBitmapRecord = 12;
// The least that two strings take, the bitmap's name and its BMP file, when both are empty.
constexpr std::int64_t kMinCompactBitmap = 8;
constexpr std::int64_t kMinObjectRecord = 8;

// The module's one piece of mutable state: the registered filters.
struct FilterRegistry {
  // Order matters: FindSkinFilter returns the first factory whose extension matches.
  std::vector<TSeSkinFilterFactory> filters;
};

FilterRegistry& Filters() {
  // Built on first use, so a filter can be registered from another static initializer without
  // depending on initialization order.
  static FilterRegistry registry;
  return registry;
}

// Gives each filter class a plain function of its own, whose address can be registered and later
// compared when it is unregistered.
template <class T>
std::unique_ptr<TSeSkinFilter> MakeFilter() {
  return std::make_unique<T>();
}

std::string Lower(std::string s) {
  // The cast is needed because tolower is undefined for negative values, which a plain char above
  // 127 may be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Reads a record count and refuses one that the remaining bytes cannot hold, before any loop
// relies on it. With 100 bytes left and records of at least 12 bytes, 100 / 12 gives 8, so a count
// of 9 raises EReadError. The remaining size is taken after the count itself has been read.
std::int32_t CheckedCount(TStream& stream, std::int64_t minRecord, const char* what) {
  const std::int32_t n = se::ReadInt32(stream);
  if (n < 0 || n > se::RemainingBytes(stream) / minRecord)
    throw EReadError(std::string("Skin ") + what + " count does not fit the skin data");
  return n;
}

// The order of the strings is part of the file format and must match WriteStrings. Both body
// formats start with them.
void ReadStrings(TStream& stream, TSeSkinSource& source) {
  source.SkinName = se::ReadStreamString(stream, "skin name");
  source.SkinVersion = se::ReadStreamString(stream, "skin version");
  source.Author = se::ReadStreamString(stream, "author");
  source.AuthorEMail = se::ReadStreamString(stream, "author mail address");
  source.AuthorURL = se::ReadStreamString(stream, "author web address");
}

void WriteStrings(TStream& stream, const TSeSkinSource& source) {
  se::WriteStreamString(stream, source.SkinName);
  se::WriteStreamString(stream, source.SkinVersion);
  se::WriteStreamString(stream, source.Author);
  se::WriteStreamString(stream, source.AuthorEMail);
  se::WriteStreamString(stream, source.AuthorURL);
}

// Counts a picture against the skin's limits before its pixels exist.
class PixelBudget {
 public:
  // Raises EReadError for a picture that breaks a limit, and adds to the total only when every
  // check passes. The sides are checked first, so the product below is formed from bounded
  // numbers. The name is cut to 80 characters because it comes from the skin data and may be very
  // long.
  void Take(const std::string& name, std::int64_t width, std::int64_t height) {
    const std::string what = "Picture \"" + name.substr(0, 80) + "\" of the skin";
    if (width > kMaxSkinPictureSide || height > kMaxSkinPictureSide)
      throw EReadError(what + " is " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels; a side may be at most " + std::to_string(kMaxSkinPictureSide));
    const std::int64_t pixels = width * height;
    if (pixels > kMaxSkinPicturePixels)
      throw EReadError(what + " has " + std::to_string(pixels) + " pixels; a picture may have at most " +
                       std::to_string(kMaxSkinPicturePixels));
    // Compares with what is left instead of adding first; used_ never passes the limit, so the
    // difference cannot go negative.
    if (pixels > kMaxSkinPixels - used_)
      throw EReadError(what + " takes the skin past " + std::to_string(kMaxSkinPixels) + " pixels in all");
    used_ += pixels;
  }
 private:
  // Pixels accepted so far. Each load makes its own budget, so the total covers one skin.
  std::int64_t used_ = 0;
};

// Builds the number from its last byte down: for the bytes 34 12 (hex) v becomes 0x12, then
// 0x1234. The caller must make sure that at + size lies within the string.
std::uint32_t LittleEndianAt(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(bytes[at + std::size_t(i)]);
  return v;
}

// Width and height a BMP file's header claims (zero when it is too short
// to say; the reader then refuses it).
void BmpSize(const std::string& bmp, std::int64_t& width, std::int64_t& height) {
  width = height = 0;
  if (bmp.size() < 18) return;
  // The info header follows the 14-byte file header and starts with its own size, which tells the
  // two layouts apart: a 12-byte header has 16-bit sides, a longer one 32-bit sides. The length
  // tests make sure both sides can be read.
  const std::uint32_t header = LittleEndianAt(bmp, 14, 4);
  if (header == 12 && bmp.size() >= 22) {
    width = LittleEndianAt(bmp, 18, 2);
    height = LittleEndianAt(bmp, 20, 2);
  } else if (header >= 16 && bmp.size() >= 26) {
    // These sides are signed, and a negative height marks rows stored top-down. Widening to 64
    // bits before taking the absolute value keeps the smallest 32-bit number from overflowing.
    width = std::llabs(std::int64_t(std::int32_t(LittleEndianAt(bmp, 18, 4))));
    height = std::llabs(std::int64_t(std::int32_t(LittleEndianAt(bmp, 22, 4))));
  }
}

void AddLoaded(TSeSkinSource& source, std::unique_ptr<TSeSkinObject> object) {
  // The list is attached before AfterLoad, so an override that looks up a bitmap finds it. The
  // pointer is to the list of the source being filled; Swap later redirects it to the final one.
  object->SetBitmaps(&source.Bitmaps());
  object->AfterLoad();
  source.AddObject(std::move(object));
}

// Unpacks a zlib stream from the stream's position into memory; the
// stream is left just after the compressed data.
void Inflate(TStream& in, TMemoryStream& out) {
  // Works through two 64 KB buffers: input is refilled only when zlib has used it all, and output
  // is emptied after each call. The end of the zlib stream ends the loop, so running out of input
  // earlier is an error.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EReadError("Cannot start unpacking the skin");
  std::vector<unsigned char> input(1 << 16);
  std::vector<unsigned char> output(1 << 16);
  int result = Z_OK;
  try {
    while (result != Z_STREAM_END) {
      if (z.avail_in == 0) {
        const std::int64_t got = in.Read(input.data(), std::int64_t(input.size()));
        if (got <= 0) throw EReadError("Compressed skin data is cut short");
        z.next_in = input.data();
        z.avail_in = uInt(got);
      }
      z.next_out = output.data();
      z.avail_out = uInt(output.size());
      result = inflate(&z, Z_NO_FLUSH);
      if (result == Z_NEED_DICT || result == Z_DATA_ERROR || result == Z_MEM_ERROR ||
          result == Z_STREAM_ERROR)
        throw EReadError(std::string("Compressed skin data is damaged") +
                         (z.msg ? std::string(": ") + z.msg : ""));
      const std::size_t produced = output.size() - z.avail_out;
      // Checked before writing, so the unpacked body never grows past the limit, however small the
      // packed data is.
      if (out.Size() + std::int64_t(produced) > kMaxSkinBodyBytes)
        throw EReadError("Compressed skin unpacks to more than the skin size limit");
      if (produced) out.WriteBuffer(output.data(), std::int64_t(produced));
      // Z_BUF_ERROR means zlib could make no progress. With no input left that is harmless, as the
      // next turn reads more; with input waiting and an empty output buffer it would repeat for
      // ever.
      if (result == Z_BUF_ERROR && z.avail_in != 0) throw EReadError("Compressed skin data is damaged");
    }
  } catch (...) {
    // The vectors free themselves, but zlib's internal state has to be released by hand on the
    // error path too.
    inflateEnd(&z);
    throw;
  }
  // Give back what was read past the end of the compressed data.
  if (z.avail_in) in.Seek(-std::int64_t(z.avail_in), soCurrent);
  inflateEnd(&z);
}

void Deflate(TMemoryStream& body, int level, TStream& out) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) throw EWriteError("Cannot start packing the skin");
  // zlib declares its input pointer non-const but does not write through it. The whole body is
  // handed over at once, which is why deflate is called with Z_FINISH from the first turn and the
  // loop only drains output until Z_STREAM_END.
  z.next_in = const_cast<Bytef*>(body.Memory());
  z.avail_in = uInt(body.Size());
  std::vector<unsigned char> output(1 << 16);
  int result;
  do {
    z.next_out = output.data();
    z.avail_out = uInt(output.size());
    result = deflate(&z, Z_FINISH);
    if (result == Z_STREAM_ERROR) {
      deflateEnd(&z);
      throw EWriteError("Packing the skin failed");
    }
    const std::size_t produced = output.size() - z.avail_out;
    try {
      if (produced) out.WriteBuffer(output.data(), std::int64_t(produced));
    } catch (...) {
      // Writing to the target may throw, and zlib's state must be released before the exception
      // goes on.
      deflateEnd(&z);
      throw;
    }
  } while (result != Z_STREAM_END);
  deflateEnd(&z);
}

// Low byte first, as BMP files need on any machine: 0x1234 is appended as 34 12 (hex).
void PutU16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

void PutU32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}

}  // namespace

// --- Registry --------------------------------------------------------------

void RegisterSkinFilter(TSeSkinFilterFactory factory) { Filters().filters.push_back(factory); }

// Removes every entry of this factory; one that was not registered changes nothing.
void UnregisterSkinFilter(TSeSkinFilterFactory factory) {
  auto& f = Filters().filters;
  f.erase(std::remove(f.begin(), f.end(), factory), f.end());
}

TSeSkinFilterFactory FindSkinFilter(const std::string& fileName) {
  // The extension comes with its dot, so "Blue.SKN" gives ".skn" and then "skn". A result shorter
  // than two characters means no extension or a lone dot.
  const std::string ext = Lower(std::filesystem::path(fileName).extension().string());
  if (ext.size() < 2) return nullptr;
  const std::string bare = ext.substr(1);
  // Each factory is run to make a short-lived filter, just to ask for its extension.
  for (TSeSkinFilterFactory factory : Filters().filters)
    if (Lower(factory()->GetExtension()) == bare) return factory;
  return nullptr;
}

void RegisterSkinFilters() {
  // Every TSeSkinSource constructor comes here, including those of the temporaries used while
  // loading, so repeated calls must add nothing. Object classes look after that themselves;
  // filters are added only to an empty list.
  RegisterSkinObjectClasses();
  if (!Filters().filters.empty()) return;
  RegisterSkinFilter(&MakeFilter<TSeSkinFilterUncompressed>);
  RegisterSkinFilter(&MakeFilter<TSeSkinFilterCompressed>);
  RegisterSkinFilter(&MakeFilter<TSeSkinFilterUltraCompressed>);
  RegisterSkinFilter(&MakeFilter<TSeSkinFilterMaxCompression>);
}

// --- Filters -----------------------------------------------------------------

void TSeSkinFilter::LoadBody(TStream& stream) {
  // Read into a fresh source and take it over only when all of it read.
  TSeSkinSource loaded;
  ReadStrings(stream, loaded);
  const std::int32_t bitmaps = CheckedCount(stream, kMinBitmapRecord, "bitmap");
  PixelBudget budget;
  for (std::int32_t i = 0; i < bitmaps; ++i) {
    // Looks ahead at the name and the two sides to count the picture, then goes back so that
    // LoadFromStream reads the record from its start. This needs a stream that can seek.
    const std::int64_t at = stream.Position();
    const std::string name = se::ReadStreamString(stream, "bitmap name");
    const std::int64_t width = std::llabs(std::int64_t(se::ReadInt32(stream)));
    const std::int64_t height = std::llabs(std::int64_t(se::ReadInt32(stream)));
    stream.SetPosition(at);
    budget.Take(name, width, height);
    auto bitmap = std::make_unique<TSeBitmap>();
    bitmap->LoadFromStream(stream);
    bitmap->SetTransparentColor(0x00FF00FF);
    bitmap->UpdateBitmapCopy();
    loaded.bitmaps_.Add(std::move(bitmap));
  }
  const std::int32_t objects = CheckedCount(stream, kMinObjectRecord, "object");
  for (std::int32_t i = 0; i < objects; ++i) AddLoaded(loaded, ReadSkinObject(stream));
  // The former contents go into the temporary and are freed when it goes out of scope.
  Source->Swap(loaded);
}

// Must write exactly what LoadBody reads, in the same order: strings, bitmap count and bitmaps,
// object count and objects.
void TSeSkinFilter::SaveBody(TStream& stream) {
  WriteStrings(stream, *Source);
  se::WriteInt32(stream, Source->bitmaps_.Count());
  for (int i = 0; i < Source->bitmaps_.Count(); ++i) Source->bitmaps_.GetBitmap(i)->SaveToStream(stream);
  se::WriteInt32(stream, Source->Count());
  for (const auto& object : Source->objects_) WriteSkinObject(stream, *object);
}

void TSeSkinFilterCompressed::Load(TStream& stream) {
  char signature[4];
  if (stream.Read(signature, 4) != 4) throw EReadError("Compressed skin file is too short");
  if (std::memcmp(signature, kSignature, 4) != 0)
    throw EReadError("Not a compressed skin: no \"TBLZ\" signature");
  // The body is unpacked completely before it is parsed, because CheckedCount needs the number of
  // bytes left and the bitmap loop seeks backwards.
  TMemoryStream body;
  Inflate(stream, body);
  // Unpacking leaves the position at the end of the body; without this the first read would find
  // nothing.
  body.SetPosition(0);
  LoadBody(body);
}

void TSeSkinFilterCompressed::Save(TStream& stream) {
  // The body is built in memory first, so a failure while collecting it leaves the target stream
  // untouched.
  TMemoryStream body;
  SaveBody(body);
  stream.WriteBuffer(kSignature, 4);
  Deflate(body, Level(), stream);
}

// Differs from the plain body in its records: a bitmap is a name and a whole BMP file held in a
// string, with an empty string for an empty bitmap, and objects are binary. The bitmap's name is
// outside the BMP, so it is set separately.
void TSeSkinFilterMaxCompression::LoadBody(TStream& stream) {
  TSeSkinSource loaded;
  ReadStrings(stream, loaded);
  const std::int32_t bitmaps = CheckedCount(stream, kMinCompactBitmap, "bitmap");
  PixelBudget budget;
  for (std::int32_t i = 0; i < bitmaps; ++i) {
    auto bitmap = std::make_unique<TSeBitmap>();
    const std::string name = se::ReadStreamString(stream, "bitmap name");
    const std::string bmp = se::ReadStreamString(stream, "bitmap file");
    if (!bmp.empty()) {
      std::int64_t width, height;
      // An unreadable header yields 0 x 0, which costs the budget nothing; the reader is then held
      // to a single pixel.
      BmpSize(bmp, width, height);
      budget.Take(name, width, height);
      TBitmap picture;
      try {
        // The reader holds the picture to the size just counted, should it
        // see the header differently.
        picture.SetDib(ReadBmp(std::span(reinterpret_cast<const std::uint8_t*>(bmp.data()), bmp.size()),
                               BmpLimits{std::max<long long>(width * height, 1)}));
      } catch (const EInvalidGraphic& e) {
        // Turns the BMP reader's own exception type into the EReadError used for other damaged
        // skin data, and adds the bitmap's name.
        throw EReadError("Bitmap \"" + name + "\" of the skin is damaged: " + e.what());
      }
      bitmap->Assign(picture);
      bitmap->SetTransparentColor(KeyColor);
    }
    // Done for empty bitmaps as well, so they keep their name and their place in the list.
    bitmap->SetName(name);
    bitmap->UpdateBitmapCopy();
    loaded.bitmaps_.Add(std::move(bitmap));
  }
  const std::int32_t objects = CheckedCount(stream, kMinObjectRecord, "object");
  for (std::int32_t i = 0; i < objects; ++i) AddLoaded(loaded, ReadSkinObjectBinary(stream));
  Source->Swap(loaded);
}

// The counterpart of LoadBody above. Pictures pass through WriteBmp16, so a bitmap with finer
// colours or alpha does not come back identical.
void TSeSkinFilterMaxCompression::SaveBody(TStream& stream) {
  WriteStrings(stream, *Source);
  se::WriteInt32(stream, Source->bitmaps_.Count());
  for (int i = 0; i < Source->bitmaps_.Count(); ++i) {
    const TSeBitmap& bitmap = *Source->bitmaps_.GetBitmap(i);
    se::WriteStreamString(stream, bitmap.Name());
    se::WriteStreamString(stream, bitmap.Empty() ? std::string() : se::WriteBmp16(bitmap));
  }
  se::WriteInt32(stream, Source->Count());
  for (const auto& object : Source->objects_) WriteSkinObjectBinary(stream, *object);
}

// --- TSeSkinSource -------------------------------------------------------------

TSeSkinSource::TSeSkinSource(TComponent* owner) : TComponent(owner) { RegisterSkinFilters(); }

TSeSkinSource::~TSeSkinSource() { Clear(); }

// Objects go first because they hold a plain pointer to the bitmap list. The strings and hue
// values are not touched.
void TSeSkinSource::Clear() {
  objects_.clear();
  bitmaps_.Clear();
}

// Returns quietly, with the skin unchanged, when the name is empty, the file is not found or no
// filter knows its extension; only a file that was found and cannot be read raises.
// "Skins\Blue.skn" becomes "Skins/Blue.skn" and is tried as it stands, then under the program's
// folder.
void TSeSkinSource::LoadFromFile(const std::string& fileName) {
  if (fileName.empty()) return;
  std::string name = fileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  std::error_code error;
  if (!std::filesystem::is_regular_file(name, error)) {
    // A name with a drive letter is not relative, so putting the program's folder in front of it
    // would make no sense.
    if (name.size() >= 2 && name[1] == ':') return;
    name = se::ProgramFolder() + name;
    if (!std::filesystem::is_regular_file(name, error)) return;
  }
  const TSeSkinFilterFactory factory = FindSkinFilter(name);
  if (!factory) return;
  // Whoever shows the error may have loaded several skins: it names the file.
  try {
    TFileStream stream(name, fmOpenRead | fmShareDenyWrite);
    std::unique_ptr<TSeSkinFilter> filter = factory();
    filter->Source = this;
    filter->Load(stream);
  } catch (const Exception& e) {
    throw EReadError("Cannot load the skin file \"" + name + "\". " + e.what());
  }
}

void TSeSkinSource::SaveToFile(const std::string& fileName) {
  if (fileName.empty()) return;
  const TSeSkinFilterFactory factory = FindSkinFilter(fileName);
  // An extension without a filter falls back to the compressed format rather than failing.
  std::unique_ptr<TSeSkinFilter> filter = factory ? factory() : std::make_unique<TSeSkinFilterCompressed>();
  filter->Source = this;
  // The skin is written to memory first, so an error while saving leaves an existing file as it
  // was.
  TMemoryStream bytes;
  filter->Save(bytes);
  WriteFileAtomically(
      fileName, std::string_view(reinterpret_cast<const char*>(bytes.Memory()), std::size_t(bytes.Size())));
}

// --- The readable source ------------------------------------------------------

namespace {

// Maps a key of the readable source to its field, for loading and saving alike, so both use the
// same spelling. The pointer leads into the given source and lasts no longer than it; an unknown
// key gives null.
std::string* SkinString(TSeSkinSource& source, const std::string& key) {
  if (key == "SkinName") return &source.SkinName;
  if (key == "SkinVersion") return &source.SkinVersion;
  if (key == "Author") return &source.Author;
  if (key == "AuthorEMail") return &source.AuthorEMail;
  if (key == "AuthorURL") return &source.AuthorURL;
  return nullptr;
}

// Picture files sit beside the text: a plain name, no folders.
void CheckPictureFile(const std::string& file) {
  // Without slashes or a leading dot, the name joined to the source's folder stays in that folder:
  // "../a.png" fails on its first character, "a/b.png" on the slash.
  const bool plain = !file.empty() && file[0] != '.' && file.size() <= 255 &&
                     std::all_of(file.begin(), file.end(), [](char c) {
                       return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
                     });
  if (!plain) throw EReadError("Picture file name \"" + file.substr(0, 80) + "\" is not a plain file name");
}

// A file name for the picture: its name lower-cased, other characters as
// "-", made unique among those taken.
std::string PictureFileName(const std::string& name, std::set<std::string>& taken) {
  // "Main Form" becomes "main-form.png". If "main_form" follows, it reduces to the same base and
  // gets "main-form-2.png". Lower-casing also keeps names apart on file systems that ignore case.
  std::string base;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    base += std::isalnum(u) ? char(std::tolower(u)) : '-';
  }
  // CheckPictureFile refuses an empty name, and a leading dash is easily taken for an option by
  // command-line tools. "#x" gives "picture-x.png" and an empty name gives "picture.png".
  if (base.empty() || base[0] == '-') base = "picture" + base;
  std::string file = base + ".png";
  for (int n = 2; taken.count(file); ++n) file = base + "-" + std::to_string(n) + ".png";
  taken.insert(file);
  return file;
}

}  // namespace

void TSeSkinSource::LoadFromSourceText(
    std::string_view text, const std::function<void(const std::string& file, TSeBitmap& bitmap)>& readPicture) {
  // The text carries only names of pictures, so the caller's readPicture fetches the pixels; it is
  // not called for an entry without a file, which becomes an empty bitmap.
  const TSeSkinText skin = se::SkinTextFromString(text);
  TSeSkinSource loaded;
  for (const auto& [key, value] : skin.strings) *SkinString(loaded, key) = value;
  PixelBudget budget;
  for (const auto& [name, file] : skin.pictures) {
    auto bitmap = std::make_unique<TSeBitmap>();
    if (!file.empty()) {
      CheckPictureFile(file);
      readPicture(file, *bitmap);
      // The text does not state sizes, so a picture is counted once readPicture has filled the
      // bitmap. This is where the total for the whole skin is enforced.
      budget.Take(name, bitmap->Width(), bitmap->Height());
    }
    bitmap->SetName(name);
    bitmap->UpdateBitmapCopy();
    loaded.bitmaps_.Add(std::move(bitmap));
  }
  // Built without an owner, each object belongs to the caller, so it goes straight into a
  // unique_ptr. Nesting is counted from 0.
  for (const TSeComponentTree& tree : skin.objects)
    AddLoaded(loaded, std::unique_ptr<TSeSkinObject>(BuildSkinObject(tree, nullptr, 0)));
  Swap(loaded);
}

// writePicture stores one picture and returns the file name to put in the text. Empty bitmaps skip
// it and get an empty file name, which the loader turns back into an empty bitmap.
std::string TSeSkinSource::SaveToSourceText(const std::function<std::string(const TSeBitmap& bitmap)>& writePicture) {
  TSeSkinText skin;
  for (const char* key : {"SkinName", "SkinVersion", "Author", "AuthorEMail", "AuthorURL"})
    skin.strings.emplace_back(key, *SkinString(*this, key));
  for (int i = 0; i < bitmaps_.Count(); ++i) {
    const TSeBitmap& bitmap = *bitmaps_.GetBitmap(i);
    skin.pictures.emplace_back(bitmap.Name(), bitmap.Empty() ? std::string() : writePicture(bitmap));
  }
  for (const auto& object : objects_) skin.objects.push_back(SkinObjectTree(*object));
  return se::SkinTextToString(skin);
}

void TSeSkinSource::LoadFromSourceFile(const std::string& textFile) {
  // Picture names in the text are resolved against the folder of the text file, not the current
  // directory.
  const std::filesystem::path folder = std::filesystem::path(textFile).parent_path();
  std::string text;
  try {
    text = ReadWholeFile(textFile);
  } catch (const Exception& e) {
    throw EReadError("Cannot read the skin source " + textFile + ": " + e.what());
  }
  LoadFromSourceText(text, [&](const std::string& file, TSeBitmap& bitmap) {
    const std::string path = (folder / file).string();
    // Opened here rather than by the image reader, which would wait for ever
    // on a FIFO.
    std::string reason;
    const int fd = OpenRegularFileForReading(path, reason);
    if (fd < 0) throw EReadError("Picture " + path + " cannot be read: " + reason);
    QFile picture;
    // AutoCloseHandle hands the descriptor to the QFile, so it is closed on every way out,
    // including the throws below.
    picture.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // The size comes from the header, before any pixel is decoded: a
    // picture too large for a skin is named as such, not as a file the
    // reader failed on (its memory limit stops it first).
    QImageReader reader(&picture, "PNG");
    // Used twice: on the size the header claims and again on the decoded image, since the header
    // may not yield a size.
    const auto tooLarge = [&](std::int64_t width, std::int64_t height) {
      return width > kMaxSkinPictureSide || height > kMaxSkinPictureSide ||
             width * height > kMaxSkinPicturePixels;
    };
    // An invalid size is no error yet; the read below then decides whether the file is a PNG.
    const QSize size = reader.size();
    if (size.isValid() && tooLarge(size.width(), size.height()))
      throw EReadError("Picture " + path + " is too large for a skin: " + std::to_string(size.width()) + " x " +
                       std::to_string(size.height()) + " pixels (a side may be at most " +
                       std::to_string(kMaxSkinPictureSide) + ", a picture at most " +
                       std::to_string(kMaxSkinPicturePixels) + " pixels)");
    QImage image;
    if (!reader.read(&image)) throw EReadError("Picture " + path + " is not a PNG file");
    if (tooLarge(image.width(), image.height()))
      throw EReadError("Picture " + path + " is larger than a skin picture may be");
    // Brings any PNG layout to four bytes per pixel, which the row copy below relies on. The
    // bitmap must have its size before its rows can be addressed.
    image = image.convertToFormat(QImage::Format_ARGB32);
    bitmap.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(bitmap.PixelPtr(0, y), image.constScanLine(y), std::size_t(image.width()) * 4);
  });
}

void TSeSkinSource::SaveToSourceFile(const std::string& textFile) {
  const std::filesystem::path folder = std::filesystem::path(textFile).parent_path();
  // Shared by all pictures of one save, so two bitmaps whose names reduce to the same file name do
  // not overwrite each other.
  std::set<std::string> taken;
  const std::string text = SaveToSourceText([&](const TSeBitmap& bitmap) {
    const std::string file = PictureFileName(bitmap.Name(), taken);
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
      std::memcpy(image.scanLine(y), bitmap.Bits() + std::size_t(y) * bitmap.Width(),
                  std::size_t(bitmap.Width()) * 4);
    QByteArray png;
    // The PNG is encoded in memory, so the file is replaced only once the whole picture is ready.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw EWriteError("Cannot write picture " + file);
    WriteFileAtomically((folder / file).string(), std::string_view(png.constData(), std::size_t(png.size())));
    return file;
  });
  // Written last: the text appears only when all the pictures it names are in place, and if one
  // fails the old text stays.
  WriteFileAtomically(textFile, text);
}

// Streams have no extension to choose by, so the compressed format is fixed here and in
// SaveToStream. The position ends just after the packed data, so other data may follow in the same
// stream.
void TSeSkinSource::LoadFromStream(TStream& stream) {
  TSeSkinFilterCompressed filter;
  filter.Source = this;
  filter.Load(stream);
}

void TSeSkinSource::SaveToStream(TStream& stream) {
  TSeSkinFilterCompressed filter;
  filter.Source = this;
  filter.Save(stream);
}

TSeSkinObject* TSeSkinSource::GetObject(int index) const {
  // While loading_ is set, callers get null even for a valid index.
  if (loading_ || index < 0 || index >= Count()) return nullptr;
  return objects_[std::size_t(index)].get();
}

// Ignores case and looks only at top-level objects, not their children; the first match wins.
TSeSkinObject* TSeSkinSource::GetObjectByName(const std::string& name) const {
  for (const auto& object : objects_)
    if (SameText(object->Name(), name)) return object.get();
  return nullptr;
}

TSeSkinObject* TSeSkinSource::GetObjectByKind(TSeKind kind) const {
  for (const auto& object : objects_)
    if (object->Kind() == kind) return object.get();
  return nullptr;
}

TSeSkinObject* TSeSkinSource::GetFormObject() const {
  // An object named "Form" takes precedence over one that merely has the form kind.
  if (TSeSkinObject* form = GetObjectByName("Form")) return form;
  return GetObjectByKind(skForm);
}

// Takes ownership but does not attach the bitmap list; AddLoaded does that for objects being read.
void TSeSkinSource::AddObject(std::unique_ptr<TSeSkinObject> object) {
  objects_.push_back(std::move(object));
}

// The delta counts from the skin's unshifted colours, not from the current ones, so repeating a
// value does nothing.
void TSeSkinSource::ChangeHue(int delta) {
  if (delta == hue_) return;
  hue_ = delta;
  // Pixels and objects already carry the earlier shift, so only the difference is applied: going
  // from 30 to 50 shifts by 20, and from 50 back to 0 by -50.
  const int step = delta - applied_hue_;
  for (int i = 0; i < bitmaps_.Count(); ++i) bitmaps_.GetBitmap(i)->ChangeHue(step);
  for (const auto& object : objects_) object->ChangeHue(step);
  applied_hue_ = delta;
}

void TSeSkinSource::Swap(TSeSkinSource& other) {
  std::swap(SkinName, other.SkinName);
  std::swap(SkinVersion, other.SkinVersion);
  std::swap(Author, other.Author);
  std::swap(AuthorEMail, other.AuthorEMail);
  std::swap(AuthorURL, other.AuthorURL);
  // The lists are members; their bitmaps change hands, so every object is
  // pointed at the list its bitmaps now live in.
  std::swap(objects_, other.objects_);
  // These tell how far the bitmaps and objects have been shifted, so they must travel with them;
  // otherwise the next ChangeHue would work out its step from the wrong start.
  std::swap(hue_, other.hue_);
  std::swap(applied_hue_, other.applied_hue_);
  bitmaps_.SwapWith(other.bitmaps_);
  for (const auto& object : objects_) object->SetBitmaps(&bitmaps_);
  for (const auto& object : other.objects_) object->SetBitmaps(&other.bitmaps_);
}

namespace se {

// The folder of the running executable, with a trailing slash so that a file name can be appended
// directly. Empty when the link cannot be read, which makes the result a name relative to the
// current directory.
std::string ProgramFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return exe.parent_path().string() + "/";
}

// Builds a complete BMP file with 16 bits per pixel: five bits of red, six of green and five of
// blue. The lower bits and the alpha value are dropped.
std::string WriteBmp16(const TSeBitmap& bitmap) {
  const int w = bitmap.Width();
  const int h = bitmap.Height();
  // BMP rows are padded to a multiple of four bytes: three pixels take 6 bytes, and (6 + 3) & ~3
  // gives 8.
  const std::uint32_t stride = (std::uint32_t(w) * 2 + 3) & ~3u;
  const std::uint32_t pixels = stride * std::uint32_t(h);
  // Pixels start after the 14-byte file header, the 40-byte info header and the three 4-byte
  // colour masks, at byte 66.
  const std::uint32_t offset = 14 + 40 + 12;
  std::string s;
  s += "BM";
  PutU32(s, offset + pixels);
  PutU32(s, 0);
  PutU32(s, offset);
  PutU32(s, 40);
  PutU32(s, std::uint32_t(w));
  PutU32(s, std::uint32_t(h));  // bottom-up rows
  PutU16(s, 1);
  PutU16(s, 16);
  PutU32(s, 3);  // bit fields
  PutU32(s, pixels);
  PutU32(s, 0);
  PutU32(s, 0);
  PutU32(s, 0);
  PutU32(s, 0);
  // The red, green and blue masks, required by the bit-fields setting above; they must agree with
  // the shifts used for the pixels.
  PutU32(s, 0xF800);
  PutU32(s, 0x07E0);
  PutU32(s, 0x001F);
  // The positive height in the header promises bottom-up order, so the last row is written first.
  for (int y = h - 1; y >= 0; --y) {
    std::uint32_t written = 0;
    for (int x = 0; x < w; ++x) {
      const TSeArgb p = bitmap.GetPixel(x, y);
      // Red 255, green 128 and blue 0 become 31, 32 and 0, which combine to 0xF800 | 0x0400 =
      // 0xFC00.
      PutU16(s, (unsigned(se::RedOf(p) >> 3) << 11) | (unsigned(se::GreenOf(p) >> 2) << 5) |
                    (se::BlueOf(p) >> 3));
      written += 2;
    }
    // Fills the row up to the stride; a row of three pixels gets two zero bytes.
    for (; written < stride; ++written) s += '\0';
  }
  return s;
}

}  // namespace se
