#include "app/AddingBox.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/core/Formats.h"
#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"

namespace {

// How often an adding made in its caller's loop lets the windows have
// their events.
constexpr auto kServeEvery = std::chrono::milliseconds(30);

}  // namespace

TAddingBox::TAddingBox(std::chrono::milliseconds show_after) : show_after_(show_after) {}
TAddingBox::~TAddingBox() = default;

bool TAddingBox::GoOn(const std::function<QString()>& text) {
  if (aborted_ || Application().Terminated()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - served_ < kServeEvery) return true;
  served_ = now;
  if (!Shown() && now - started_ >= show_after_) Show(text());
  if (Shown()) {
    SetText(text());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  return !aborted_ && !Application().Terminated();
}

void TAddingBox::Show(const QString& text) {
  form_.reset(Create<TForm>(nullptr));
  form_->setObjectName("AddingBox");
  form_->SetBorderStyle(bsToolWindow);
  form_->SetPosition(poScreenCenter);
  form_->SetCaption("Adding to the Disc");
  form_->SetBounds(0, 0, 440, 160);
  form_->setWindowModality(Qt::ApplicationModal);
  form_->OnClose = [this](TControl*, TCloseAction&) { aborted_ = true; };
  auto* layout = new QVBoxLayout(form_.get());
  label_ = new QLabel(form_.get());
  label_->setObjectName("AddingBoxText");
  label_->setWordWrap(true);
  layout->addWidget(label_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* abort = new QPushButton(QStringLiteral("&Abort"), form_.get());
  abort->setObjectName("AddingBoxAbort");
  QObject::connect(abort, &QPushButton::clicked, abort, [this] { aborted_ = true; });
  // Escape is the box's Abort, as in the drive-wait box: its shortcut takes
  // it wherever the focus is, the key handler when it comes to the box.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), form_.get());
  escape->setContext(Qt::WindowShortcut);
  QObject::connect(escape, &QShortcut::activated, abort, [this] { aborted_ = true; });
  form_->OnKeyPress = [this](TControl*, QChar& key) {
    if (key != QChar(27)) return;
    key = QChar(0);
    aborted_ = true;
  };
  buttons->addWidget(abort);
  layout->addLayout(buttons);
  SetText(text);
  form_->Show();
}

void TAddingBox::Close() {
  label_ = nullptr;
  form_.reset();
}

void TAddingBox::SetText(const QString& text) {
  if (label_ && label_->text() != text) label_->setText(text);
}

bool RunWhileServing(TAddingBox& box, std::function<void(const std::atomic<bool>& stop)> work,
                     const std::function<QString()>& text, const std::function<void()>& step) {
  struct State {
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  std::thread([state, work = std::move(work)] {
    work(state->stop);
    const std::lock_guard guard(state->lock);
    state->done = true;
    state->ended.notify_all();
  }).detach();
  for (;;) {
    {
      std::unique_lock guard(state->lock);
      if (state->ended.wait_for(guard, kServeEvery, [&] { return state->done; })) break;
    }
    if (step) step();
    if (!box.GoOn(text)) {
      state->stop = true;
      return false;
    }
  }
  if (step) step();
  return true;
}

QString FilesText(std::int64_t count) {
  return QString::fromStdString(FormatFloat("#,##0", static_cast<double>(count))) +
         (count == 1 ? " file" : " files");
}
