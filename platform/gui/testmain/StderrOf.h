#pragma once
// What `call` writes on the process's stderr (file descriptor 2, so also
// what a signal handler writes there), caught in a scratch file.

#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <utility>

template <class F>
QString StderrOf(F&& call) {
  QTemporaryFile said;
  if (!said.open()) return "(no scratch file)";
  std::fflush(stderr);
  const int saved = ::dup(2);
  ::dup2(said.handle(), 2);
  std::forward<F>(call)();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  QFile written(said.fileName());
  if (!written.open(QIODevice::ReadOnly)) return "(not read back)";
  return QString::fromUtf8(written.readAll());
}
