#pragma once
// The program's message box. Like the program's other windows it draws its
// own frame and caption, so its title shows with or without a window
// manager. It is as wide as its whole title needs, wraps its text (a path
// too long for a line is broken where the line ends), stays within the
// screen (the text scrolls only when even the whole screen is too short for
// it), and opens centred over the window it answers to.

#include <QDialog>
#include <vector>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Geometry.h"

class QPushButton;
class QScrollArea;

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
  // The text's lines as they are shown, and the width they are laid out in.
  std::vector<QString> TextLines() const;
  int TextWidth() const;
  // Whether the text had to scroll to stay within the screen.
  bool TextScrolls() const;
  const std::vector<QPushButton*>& Buttons() const { return buttons_; }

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
  TModalResult answer_ = mrNone;
  TextPane* text_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  std::vector<QPushButton*> buttons_;
  QPoint drag_from_;
  bool dragging_ = false;
  bool close_pressed_ = false;
};
