#pragma once
// The program's message box. Like the program's other windows it draws its
// own frame and caption, so its title shows with or without a window
// manager. It is as wide as its whole title needs, wraps its text (a path
// too long for a line is broken where the line ends), stays within the
// screen (the text scrolls only when even the whole screen is too short for
// it), and opens centred over the window it answers to. A name too long to
// read whole (a word of hundreds of characters) shows its start and end
// around "…", and so does a text of many pages; Ctrl+C copies the whole
// text as it was given.

#include <QDialog>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Geometry.h"

class QPushButton;
class QScrollArea;

// A box's button for `result` as it is named to a reader ("OK", "Cancel",
// "No"), without its shortcut mark.
QString ButtonName(TModalResult result);

class TMessageWindow : public QDialog {
  Q_OBJECT

 public:
  // `owner` is the window the box answers to (it opens over it); null
  // centres it on the screen.
  TMessageWindow(const MessageRequest& request, QWidget* owner);
  ~TMessageWindow() override;

  // Shows the box and waits for its answer: the button pressed, or the
  // request's escape answer when the box was closed.
  TModalResult Execute();

  // Where the caption's text goes, in window coordinates, and how wide the
  // whole title is in the caption's font.
  TRect CaptionTextRect() const;
  int CaptionTextWidth() const;
  // What a box shows of `text`: each word over 480 characters as its first
  // and last 230 around "…", then a text over 20000 characters as its first
  // and last 9000 around a line "…".
  static QString Shortened(const QString& text);
  // The text as the box shows it, and the width it is laid out in.
  const QString& ShownText() const { return shown_text_; }
  int TextWidth() const;
  // Whether the text had to scroll to stay within the screen.
  bool TextScrolls() const;
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }
  // What the box was put up with.
  const MessageRequest& Request() const { return request_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  class TextPane;

  void MakeButtons();
  void LayOut();
  void PlaceOver(QWidget* owner);
  TRect CaptionRect() const;
  TRect CloseButtonRect() const;
  void Answer(TModalResult result);

  MessageRequest request_;
  QString shown_text_;
  TModalResult answer_ = mrNone;
  TextPane* text_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  std::vector<QPushButton*> buttons_;
  QPoint drag_from_;
  bool dragging_ = false;
  bool close_pressed_ = false;
};
