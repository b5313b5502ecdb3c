#include "platform/gui/Shell.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include "platform/core/StderrLines.h"

QString ShellTargetUrl(const QString& target) {
  static const QRegularExpression scheme("^(https?|ftp|mailto|file):",
                                         QRegularExpression::CaseInsensitiveOption);
  if (scheme.match(target).hasMatch()) return QUrl(target).toString(QUrl::FullyEncoded);
  if (target.startsWith("www.", Qt::CaseInsensitive))
    return QUrl("http://" + target).toString(QUrl::FullyEncoded);
  return QUrl::fromLocalFile(QDir::current().absoluteFilePath(target)).toString(QUrl::FullyEncoded);
}

bool QtShell::Open(const QString& target) {
  if (target.trimmed().isEmpty()) return false;
  const QUrl url(ShellTargetUrl(target));
  // A local file that is not there gives no error from the desktop; the
  // host reports "file not found", so do we.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
  // The desktop's opener says on stderr what goes wrong (no browser, no
  // program for the file). Its lines go out behind the program's name, as
  // the program's own do: a shell started apart from the program passes
  // them on, so that the opener, and a browser it starts in its place,
  // keep their stderr after the program has ended.
  const QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return QDesktopServices::openUrl(url);
  // An empty line gets the name without its blank, as PrefixEveryLine does.
  static const QString kPrefixedStderr =
      "prefix=$1; bare=$2; shift 2; exec 3>&1; "
      "\"$@\" 2>&1 >&3 3>&- | while IFS= read -r line || [ -n \"$line\" ]; do "
      "if [ -n \"$line\" ]; then printf '%s%s\\n' \"$prefix\" \"$line\"; else printf '%s\\n' \"$bare\"; fi; "
      "done >&2";
  const QString prefix =
      QString::fromUtf8(kStderrPrefix.data(), static_cast<qsizetype>(kStderrPrefix.size()));
  return QProcess::startDetached("/bin/sh", {"-c", kPrefixedStderr, "sh", prefix, prefix.trimmed(), opener,
                                             url.toString(QUrl::FullyEncoded)});
}

bool QtShell::Run(const QString& program, const QStringList& arguments, const QString& directory) {
  return QProcess::startDetached(program, arguments, directory);
}

bool FakeShell::Open(const QString& target) {
  calls_.push_back({target, {}, {}, false});
  return result;
}

bool FakeShell::Run(const QString& program, const QStringList& arguments, const QString& directory) {
  calls_.push_back({program, arguments, directory, true});
  return result;
}

bool ShellExecute(const QString& verb, const QString& file, const QString& parameters,
                  const QString& directory) {
  if (!verb.isEmpty() && verb.compare("open", Qt::CaseInsensitive) != 0) return false;
  const QFileInfo info(directory.isEmpty() ? file : QDir(directory).absoluteFilePath(file));
  if (info.isFile() && info.isExecutable())
    return Shell().Run(info.absoluteFilePath(), QProcess::splitCommand(parameters), directory);
  return Shell().Open(file);
}
