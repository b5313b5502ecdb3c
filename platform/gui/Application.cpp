#include "platform/gui/Application.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/QtDispatcher.h"
#include "platform/gui/X11Windows.h"

namespace {

// The application object in force; one per program, set by the constructor.
TApplication* current_application = nullptr;

std::vector<std::pair<int, std::function<void()>>>& TerminateHooks() {
  static std::vector<std::pair<int, std::function<void()>>> hooks;
  return hooks;
}

std::unique_ptr<TApplication>& DefaultApplication() {
  static std::unique_ptr<TApplication> application;
  return application;
}

}  // namespace

TApplication::TApplication() : dispatcher_(std::make_unique<QtDispatcher>()) {
  previous_ = current_application;
  current_application = this;
  dispatcher_->SetErrorHandler([this](std::exception_ptr error) { HandleException(this, error); });
  installed_ = std::make_unique<ScopedDispatcher>(*dispatcher_);
  // The program lives on with every window hidden (waiting in the tray);
  // only Terminate or closing the main form ends it.
  if (qApp) qApp->setQuitOnLastWindowClosed(false);
  if (qApp) x11::KeepWindowPositionsTrue();
  if (qApp) x11::KeepRestoredWindowsShown();
  if (qApp) x11::HearPressesOnEveryWindow();
}

TApplication::~TApplication() {
  MarkDestroying();
  DestroyComponents();
  installed_.reset();
  if (current_application == this) current_application = previous_;
}

TApplication& Application() {
  if (current_application) return *current_application;
  auto& fallback = DefaultApplication();
  if (!fallback) fallback = std::make_unique<TApplication>();
  return *fallback;
}

void TApplication::Run() {
  if (terminated_) return;
  if (main_form_ && show_main_form_) main_form_->Show();
  QEventLoop loop;
  RunLoop(loop);
}

void TApplication::RunLoop(QEventLoop& loop) {
  if (terminated_) return;
  loops_.push_back(&loop);
  loop.exec();
  loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
}

void TApplication::ProcessMessages() {
  dispatcher_->RunPending();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  // A hook may remove itself (or another) while it runs.
  const auto hooks = TerminateHooks();
  for (const auto& [id, hook] : hooks) hook();
  for (QEventLoop* loop : loops_) loop->quit();
}

void TApplication::EndWithNobodyThere() {
  nobody_there_ = true;
  Terminate();
  // Boxes answer as by Escape; a form shown modally ends its loop above.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

int TApplication::AddTerminateHook(std::function<void()> hook) {
  static int next = 0;
  TerminateHooks().emplace_back(++next, std::move(hook));
  return next;
}

void TApplication::RemoveTerminateHook(int id) {
  auto& hooks = TerminateHooks();
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [id](const auto& h) { return h.first == id; }),
              hooks.end());
}

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && dynamic_cast<TCustomForm*>(w))
      w->setWindowState(w->windowState() | Qt::WindowMinimized);
  if (OnMinimize) CallGuarded(this, [&] { OnMinimize(this); });
}

void TApplication::Restore() { Unminimize(true); }

void TApplication::WindowRestored() { Unminimize(false); }

void TApplication::Unminimize(bool activate) {
  if (!minimized_) return;
  minimized_ = false;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && dynamic_cast<TCustomForm*>(w)) {
      w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
      if (activate) w->activateWindow();
    }
  if (OnRestore) CallGuarded(this, [&] { OnRestore(this); });
}

QString TApplication::ExeName() const { return QCoreApplication::applicationFilePath(); }

// The title is the program's name for the desktop, not Qt's display name:
// Qt would add that to every window's title, and the program's windows
// name the program in their captions already.
void TApplication::SetTitle(const QString& title) { title_ = title; }

void TApplication::HandleException(TComponent* sender) { HandleException(sender, std::current_exception()); }

void TApplication::HandleException(TComponent* sender, std::exception_ptr error) {
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    if (in_exception_) return;  // the handler itself failed: do not loop
    in_exception_ = true;
    try {
      if (OnException)
        OnException(sender, e);
      else
        ShowException(e);
    } catch (...) {
    }
    in_exception_ = false;
  } catch (...) {
    HandleException(sender, std::make_exception_ptr(Exception("Unknown error")));
  }
}

void TApplication::ShowException(const std::exception& error) {
  QString text = QString::fromStdString(error.what());
  if (!text.isEmpty() && !text.endsWith('.')) text += '.';
  ::MessageBox(text, title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const QString& text, const QString& caption, unsigned flags) {
  return ::MessageBox(text, caption.isNull() ? title_ : caption, flags);
}
