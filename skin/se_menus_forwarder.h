#pragma once
// The click forwarder of the menu loop (se_menus_loop.cpp).
//
// A press outside every menu closes them and then reaches the window under
// the mouse, as if no menu had been open. It cannot go there at once: the
// menus still hold the mouse while their loops unwind, and the press would
// come back to them. So it waits until the last loop has let go of the
// mouse; the mouse events that arrive meanwhile (the press's own release
// above all) wait with it and follow it in their order.
//
// The release may also be on its way to a closed popup's window, which
// held the mouse when the button went up: that window is kept, hidden, for
// a while, so the release still arrives (and Qt hands it to the widget
// that got the press).

#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace se {

class PressForwarder final : public QObject {
 public:
  void Hold(const QMouseEvent& press);

  bool Holding() const { return !held_.empty(); }

  // A closed popup's window, freed a while later (or left to the end of
  // the run, when that comes first: a list that outlives every static
  // holds it till then).
  static void KeepWindow(std::unique_ptr<QWidget> window);

  // Called when a loop has ended; acts once no menu holds the mouse.
  void DeliverWhenFree();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Held {
    QEvent::Type type;
    QPoint global;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
  };

  void Keep(const QMouseEvent& e);
  void Deliver();

  std::vector<Held> held_;
  QPointer<QWidget> target_;
  int generation_ = 0;
};

PressForwarder& Forwarder();

}  // namespace se
