// The help the build ships beside the program: the file the program opens
// is there, it is the help of the sources, and no page links to a page,
// place or picture that is missing.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include "app/AppGlobals.h"
#include "TestPaths.h"

namespace {

// Both tests check the copy in the build tree; the source folder serves only for the comparison in
// the first.
const QString kShipped = QString(BurnerBinaryDir()) + "/bin/help";
const QString kSources = QString(BurnerSourceDir()) + "/resources/help";

// A file that can't be opened gives the same empty array as an empty file, so callers test for
// existence or content themselves.
QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Paths of every file below `root`, relative to it.
QStringList FilesBelow(const QString& root) {
  QStringList files;
  QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
  // QDirIterator promises no order; sorting lets two folders be compared with ==.
  files.sort();
  return files;
}

// `pattern` needs a capturing group: the result is what its first group matched, in text order.
QStringList Captures(const QString& text, const QString& pattern) {
  QStringList found;
  QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
  while (it.hasNext()) found << it.next().captured(1);
  return found;
}

// The places a page points at inside the help: links and pictures, without
// web and mail addresses.
QStringList LocalTargets(const QString& page) {
  QStringList targets;
  // The backslash keeps `)"` from ending the raw string early; the regular expression still
  // matches a plain quote.
  for (const QString& t : Captures(page, R"((?:href|src)="([^"]*)\")"))
    if (!t.contains(':')) targets << t;
  return targets;
}

TEST(Help, TheProgramOpensTheHelpTheBuildCopiedFromTheSources) {
  // SetProgramStrings changes state shared by the whole process, so it is put back before any
  // check can fail.
  const TAppStrings saved = AppStrings();
  SetProgramStrings(QString(BurnerBinaryDir()) + "/bin/burner");
  const QString page = AppStrings().HelpFile();
  AppStrings() = saved;
  EXPECT_EQ(page, kShipped + "/index.html");
  EXPECT_TRUE(QFileInfo(page).isFile()) << page.toStdString();

  const QStringList sources = FilesBelow(kSources);
  // Without this, two empty folders would compare equal and the test would pass.
  ASSERT_FALSE(sources.isEmpty());
  EXPECT_EQ(FilesBelow(kShipped), sources);
  for (const QString& file : sources)
    EXPECT_TRUE(FileBytes(kShipped + "/" + file) == FileBytes(kSources + "/" + file)) << file.toStdString();
}

TEST(Help, EveryPageIsReachedAndEveryLinkPlaceAndPictureIsThere) {
  QSet<QString> reached{"index.html"}, pictures_shown;
  QStringList to_read{"index.html"};
  // A page is marked in `reached` when it is queued, not when it is read, so pages that link to
  // each other are read once and the loop ends.
  while (!to_read.isEmpty()) {
    const QString name = to_read.takeFirst();
    const QString page = QString::fromUtf8(FileBytes(kShipped + "/" + name));
    ASSERT_FALSE(page.isEmpty()) << name.toStdString();
    for (const QString& img : Captures(page, R"((<img[^>]*>))"))
      EXPECT_TRUE(img.contains(QRegularExpression(R"(alt="[^"]+")")))
          << name.toStdString() << ": " << img.toStdString();
    for (const QString& target : LocalTargets(page)) {
      SCOPED_TRACE(name.toStdString() + " -> " + target.toStdString());
      // "a.html#top" gives file "a.html" and place "top"; "#top" has no file part and means the
      // page being read. Files are looked up from the help's root, whatever folder the page is in.
      const QString file = target.section('#', 0, 0).isEmpty() ? name : target.section('#', 0, 0);
      const QString place = target.section('#', 1);
      ASSERT_TRUE(QFileInfo(kShipped + "/" + file).isFile());
      if (!place.isEmpty()) {
        EXPECT_TRUE(FileBytes(kShipped + "/" + file).contains(("id=\"" + place + "\"").toUtf8()));
      }
      if (file.startsWith("images/")) pictures_shown << file;
      if (file.endsWith(".html") && !reached.contains(file)) {
        reached << file;
        to_read << file;
      }
    }
  }
  // The reverse check: files that are shipped but that the walk from index.html never met.
  for (const QString& file : FilesBelow(kShipped)) {
    if (file.endsWith(".html")) {
      EXPECT_TRUE(reached.contains(file)) << file.toStdString() << " is linked from no page";
    }
    if (file.startsWith("images/")) {
      EXPECT_TRUE(pictures_shown.contains(file)) << file.toStdString() << " is shown on no page";
    }
  }
}

}  // namespace
