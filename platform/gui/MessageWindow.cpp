#include "platform/gui/MessageWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "platform/gui/Canvas.h"
#include "platform/gui/Color.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Painters.h"
#include "platform/gui/X11Windows.h"

namespace {

// The frame: a raised edge and a line of button face.
constexpr int kBorder = 3;
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kTextToButtons = 14;
// Room the box leaves at the screen's edges.
constexpr int kScreenMargin = 16;
constexpr unsigned kTextFormat = DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX;

// A word longer than this (a name or path with no blank to break at) shows
// its first and last kKeptOfWord characters around "…"; a whole text longer
// than kLongestShownText shows its first and last kKeptOfText characters.
constexpr qsizetype kLongestShownWord = 480;
constexpr qsizetype kKeptOfWord = 230;
constexpr qsizetype kLongestShownText = 20000;
constexpr qsizetype kKeptOfText = 9000;
const QString kEllipsis = QStringLiteral("\u2026");

bool IsBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// `text`[from, to) with its middle replaced by "…" so that `kept`
// characters stay at each end (a surrogate pair is never cut).
void AppendShortened(QString& out, QStringView text, qsizetype kept, const QString& mark) {
  qsizetype head = kept, tail = text.size() - kept;
  if (text[head - 1].isHighSurrogate()) --head;
  if (text[tail].isLowSurrogate()) ++tail;
  out += text.left(head);
  out += mark;
  out += text.mid(tail);
}

int CaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

// The caption's font is the plain window frame's.
TFont CaptionFont() {
  TFont font;
  font.SetName("DejaVu Sans");
  font.SetHeight(-12);
  font.SetStyle(fsBold);
  return font;
}

// The size `text` takes when it wraps at `width`.
QSize MeasureText(const QString& text, int width) {
  TCanvas canvas;
  TRect r = Rect(0, 0, std::max(1, width), 0);
  DrawText(canvas, text, r, kTextFormat | DT_CALCRECT);
  return {r.Width(), r.Height()};
}

QRect AvailableArea(const QWidget* owner) {
  const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

struct ButtonLabel {
  TModalResult result;
  const char* text;
};

constexpr ButtonLabel kLabels[] = {
    {mrOk, "OK"},
    {mrCancel, "Cancel"},
    {mrAbort, "&Abort"},
    {mrRetry, "&Retry"},
    {mrIgnore, "&Ignore"},
    {mrYes, "&Yes"},
    {mrNo, "&No"},
    {mrAll, "&All"},
    {mrNoToAll, "N&o to All"},
    {mrYesToAll, "Yes to &All"},
};

QString LabelOf(TModalResult result) {
  for (const ButtonLabel& label : kLabels)
    if (label.result == result) return QString::fromUtf8(label.text);
  return QStringLiteral("OK");
}

QStyle::StandardPixmap PixmapOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QStyle::SP_MessageBoxInformation;
    case MessageIcon::Question:
      return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::Warning:
      return QStyle::SP_MessageBoxWarning;
    default:
      return QStyle::SP_MessageBoxCritical;
  }
}

}  // namespace

QString ButtonName(TModalResult result) { return LabelOf(result).remove('&'); }

QString TMessageWindow::Shortened(const QString& text) {
  QString words;
  words.reserve(std::min(text.size(), kLongestShownText + 2 * kLongestShownWord));
  const QStringView all(text);
  qsizetype i = 0;
  while (i < all.size()) {
    qsizetype end = i;
    const bool blank = IsBlank(all[i]);
    while (end < all.size() && IsBlank(all[end]) == blank) ++end;
    const QStringView run = all.mid(i, end - i);
    if (!blank && run.size() > kLongestShownWord)
      AppendShortened(words, run, kKeptOfWord, kEllipsis);
    else
      words += run;
    i = end;
  }
  if (words.size() <= kLongestShownText) return words;
  QString out;
  AppendShortened(out, words, kKeptOfText, "\n" + kEllipsis + "\n");
  return out;
}

// The message itself, drawn as the class library draws wrapped text.
class TMessageWindow::TextPane : public QWidget {
 public:
  TextPane(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    TCanvas canvas;
    canvas.BeginPainting(&painter);
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, width(), height()));
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetColor(clWindowText);
    TRect r = Rect(0, 0, width(), height());
    DrawText(canvas, text_, r, kTextFormat);
    canvas.EndPainting();
  }

 private:
  QString text_;
};

TMessageWindow::TMessageWindow(const MessageRequest& request, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), request_(request) {
  setWindowTitle(request.caption);
  QPalette face = palette();
  face.setColor(QPalette::Window, ColorToQColor(clBtnFace));
  setPalette(face);
  setAutoFillBackground(true);
  scroller_ = new QScrollArea(this);
  scroller_->setFrameShape(QFrame::NoFrame);
  scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroller_->viewport()->setAutoFillBackground(false);
  shown_text_ = Shortened(request.text);
  text_ = new TextPane(shown_text_, scroller_);
  scroller_->setWidget(text_);
  scroller_->setFocusPolicy(Qt::NoFocus);
  MakeButtons();
  LayOut();
  PlaceOver(owner);
}

TMessageWindow::~TMessageWindow() = default;

void TMessageWindow::MakeButtons() {
  std::vector<TModalResult> results = request_.buttons;
  if (results.empty()) results = {mrOk};
  for (TModalResult result : results) {
    auto* button = new QPushButton(LabelOf(result), this);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, result] { Answer(result); });
    buttons_.push_back(button);
    if (result == request_.default_button) {
      button->setDefault(true);
      button->setFocus();
    }
  }
}

void TMessageWindow::LayOut() {
  const QRect area = AvailableArea(parentWidget());
  const int max_width = area.width() - 2 * kScreenMargin;
  const int max_height = area.height() - 2 * kScreenMargin;
  const bool icon = request_.icon != MessageIcon::None;
  const int icon_space = icon ? kIconSize + kMargin : 0;
  const int chrome = 2 * kBorder + 2 * kMargin + icon_space;

  int buttons_width = 0;
  std::vector<int> widths;
  for (QPushButton* button : buttons_) {
    widths.push_back(std::max(kButtonWidth, button->sizeHint().width()));
    buttons_width += widths.back();
  }
  buttons_width += kButtonGap * (static_cast<int>(buttons_.size()) - 1);

  // The whole title: the caption band holds the text and the close button.
  const int caption_need = 2 * kBorder + 4 + CaptionTextWidth() + 4 + CloseButtonRect().Width() + 4;
  // Text wraps at about half the screen, or wider when the title makes
  // the box wider anyway, and never beyond the screen.
  const int preferred = std::clamp(area.width() / 2, 360, 640);
  const int wrap_at = std::max(1, std::min(std::max(preferred, caption_need - chrome), max_width - chrome));
  const QSize natural = MeasureText(shown_text_, wrap_at);
  const int box_width =
      std::min(max_width,
               std::max({chrome + natural.width(), 2 * kBorder + 2 * kMargin + buttons_width, caption_need}));

  int text_width = std::max(1, box_width - chrome);
  int text_height = MeasureText(shown_text_, text_width).height();
  const int top = kBorder + CaptionHeight();
  const int fixed_height = top + 2 * kMargin + kTextToButtons + kButtonHeight + kBorder;
  int view_height = std::max(text_height, icon ? kIconSize : 0);
  if (fixed_height + view_height > max_height) {
    // Even the screen is too short: the text scrolls, beside its bar.
    view_height = std::max(kIconSize, max_height - fixed_height);
    text_width = std::max(1, text_width - scroller_->verticalScrollBar()->sizeHint().width() - kMargin / 2);
    text_height = MeasureText(shown_text_, text_width).height();
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  } else {
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  setFixedSize(box_width, fixed_height + view_height);

  const int text_left = kBorder + kMargin + icon_space;
  scroller_->setGeometry(text_left, top + kMargin, box_width - kBorder - kMargin - text_left, view_height);
  text_->resize(text_width, text_height);

  int x = (box_width - buttons_width) / 2;
  const int y = height() - kBorder - kMargin - kButtonHeight;
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setGeometry(x, y, widths[i], kButtonHeight);
    x += widths[i] + kButtonGap;
  }
}

void TMessageWindow::PlaceOver(QWidget* owner) {
  const QRect area = AvailableArea(owner);
  const QRect over = owner && owner->isVisible() ? x11::FrameGeometry(owner->window()) : area;
  QPoint at = over.center() - QPoint(width() / 2, height() / 2);
  at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
  at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
  move(at);
}

TModalResult TMessageWindow::Execute() {
  answer_ = mrNone;
  exec();
  return answer_ == mrNone ? request_.escape_button : answer_;
}

void TMessageWindow::Answer(TModalResult result) {
  answer_ = result;
  done(QDialog::Accepted);
}

void TMessageWindow::reject() { Answer(request_.escape_button); }

TRect TMessageWindow::CaptionRect() const {
  return Rect(kBorder, kBorder, width() - kBorder, kBorder + CaptionHeight() - 1);
}

TRect TMessageWindow::CloseButtonRect() const {
  const int w = GetSystemMetrics(SM_CXSIZE) - 2;
  const int h = GetSystemMetrics(SM_CYSIZE) - 4;
  const TRect caption = CaptionRect();
  const int top = caption.Top + (caption.Height() - h) / 2;
  return Bounds(caption.Right - 2 - w, top, w, h);
}

TRect TMessageWindow::CaptionTextRect() const {
  const TRect caption = CaptionRect();
  return Rect(caption.Left + 4, caption.Top, CloseButtonRect().Left - 4, caption.Bottom);
}

int TMessageWindow::CaptionTextWidth() const {
  TCanvas canvas;
  canvas.SetFont(CaptionFont());
  return canvas.TextWidth(request_.caption);
}

int TMessageWindow::TextWidth() const { return text_->width(); }

bool TMessageWindow::TextScrolls() const {
  return scroller_->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

void TMessageWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TCanvas canvas;
  canvas.BeginPainting(&painter);
  TRect frame = Rect(0, 0, width(), height());
  DrawEdge(canvas, frame, EDGE_RAISED, BF_RECT | BF_MIDDLE);

  const TRect caption = CaptionRect();
  const bool active = isActiveWindow();
  const QColor from = ColorToQColor(active ? clActiveCaption : clInactiveCaption);
  const QColor to = ColorToQColor(active ? clGradientActiveCaption : clGradientInactiveCaption);
  // One colour per column, as the plain frame's caption.
  const int span = std::max(1, caption.Width() - 1);
  for (int x = caption.Left; x < caption.Right; ++x) {
    const int t = x - caption.Left;
    const QColor c((from.red() * (span - t) + to.red() * t) / span,
                   (from.green() * (span - t) + to.green() * t) / span,
                   (from.blue() * (span - t) + to.blue() * t) / span);
    painter.fillRect(x, caption.Top, 1, caption.Height(), c);
  }
  canvas.SetFont(CaptionFont());
  canvas.Font().SetColor(active ? clCaptionText : clInactiveCaptionText);
  canvas.Brush().SetStyle(bsClear);
  TRect title = CaptionTextRect();
  DrawText(canvas, request_.caption, title, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  TRect close = CloseButtonRect();
  DrawFrameControl(canvas, close, DFC_CAPTION, DFCS_CAPTIONCLOSE | (close_pressed_ ? DFCS_PUSHED : 0));

  if (request_.icon != MessageIcon::None) {
    const QPixmap icon = style()->standardIcon(PixmapOf(request_.icon)).pixmap(kIconSize, kIconSize);
    painter.drawPixmap(kBorder + kMargin, kBorder + CaptionHeight() + kMargin, icon);
  }
  canvas.EndPainting();
}

void TMessageWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  if (PtInRect(CloseButtonRect(), {p.x(), p.y()})) {
    close_pressed_ = true;
    update();
  } else if (PtInRect(CaptionRect(), {p.x(), p.y()})) {
    dragging_ = true;
    drag_from_ = event->globalPosition().toPoint() - pos();
  }
}

void TMessageWindow::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) move(event->globalPosition().toPoint() - drag_from_);
}

void TMessageWindow::mouseReleaseEvent(QMouseEvent* event) {
  dragging_ = false;
  if (!close_pressed_) return;
  close_pressed_ = false;
  update();
  const QPoint p = event->position().toPoint();
  if (PtInRect(CloseButtonRect(), {p.x(), p.y()})) reject();
}

void TMessageWindow::changeEvent(QEvent* event) {
  // The caption shows whether the box is the active window.
  if (event->type() == QEvent::ActivationChange)
    update(CaptionRect().Left, CaptionRect().Top, CaptionRect().Width(), CaptionRect().Height());
  QDialog::changeEvent(event);
}

void TMessageWindow::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    QGuiApplication::clipboard()->setText(request_.caption + "\n\n" + request_.text + "\n");
    return;
  }
  // A button's underlined letter answers without Alt too.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::AltModifier | Qt::KeypadModifier);
  const QString typed = event->text().toLower();
  if (mods == Qt::NoModifier && typed.size() == 1 && typed[0].isLetterOrNumber()) {
    for (QPushButton* button : buttons_) {
      const qsizetype amp = button->text().indexOf('&');
      if (amp >= 0 && amp + 1 < button->text().size() && button->text()[amp + 1].toLower() == typed[0]) {
        button->animateClick();
        return;
      }
    }
  }
  QDialog::keyPressEvent(event);
}
