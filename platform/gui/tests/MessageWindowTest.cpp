/*
 * Checks the message box for size, place, answers, dragging and the shortening of long texts. The
 * tests build a MessageRequest with Request and pass it to a TMessageWindow, then either measure
 * the box or run it. Execute blocks until the box is answered, so AnswerWith queues the user's
 * actions on a timer that fires inside Execute's event loop. Such an action has to end by
 * answering the box, or Execute does not return. Sizes are compared with the primary screen's
 * available area, so the outcome does not rest on one screen size.
 */
#include "platform/gui/MessageWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/gui/Canvas.h"
#include "platform/gui/DrawText.h"

namespace {

// The first button becomes the default and the last one the escape answer, so `buttons` must not
// be empty. {mrYes, mrNo} gives Yes for Enter and No for Esc, while a single mrOk serves as both.
// Both are read from request.buttons because the parameter has been moved from by then.
MessageRequest Request(const QString& caption, const QString& text,
                       std::vector<TModalResult> buttons = {mrOk}) {
  MessageRequest request;
  request.caption = caption;
  request.text = text;
  request.icon = MessageIcon::Warning;
  request.buttons = std::move(buttons);
  request.default_button = request.buttons.front();
  request.escape_button = request.buttons.back();
  return request;
}

QRect ScreenArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The widest line of `text` laid out as the box lays it out, at `width`.
int WidestLine(const QString& text, int width) {
  // DT_CALCRECT draws nothing and writes the measured size back into `r`. The result can therefore
  // differ from `width`, and it exceeds it when a line could not be broken to fit.
  TCanvas canvas;
  TRect r = Rect(0, 0, width, 0);
  DrawText(canvas, text, r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_EXPANDTABS | DT_NOPREFIX);
  return r.Width();
}

// Runs `act` once the box is up, then returns the box's answer.
TModalResult AnswerWith(TMessageWindow& box, const std::function<void()>& act) {
  // The timer cannot fire before Execute starts handling events. Capturing by reference works
  // because this function stays in Execute until the box has closed.
  QTimer::singleShot(0, &box, [&] {
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    act();
  });
  return box.Execute();
}

}  // namespace

TEST(MessageWindow, ShowsItsWholeTitleAndTextWithinTheScreen) {
  // 249 characters without a space, so the text has no word boundary to wrap at and must be broken
  // inside the name.
  const QString path = "/home/someone/" + QString(30, 'd') + "/" + QString(200, 'n') + ".txt";
  QStringList many;
  // 40 lines of 264 characters, each of which wraps further, so the text cannot fit the screen and
  // has to scroll.
  for (int i = 0; i < 40; ++i) many << path + ": NAME TOO LONG";
  struct Case {
    const char* name;
    QString caption;
    QString text;
    bool scrolls;
  };
  const Case cases[] = {
      {"short", "Information", "Disc is not Erasable", false},
      {"question in the title", "Want to Complete Erase the Disc ? (may take 10-70 mins)",
       "All Data on the CD will be lost", false},
      {"paths longer than a line", "Information",
       "These files and folders cannot go on the disc:\n\n" + path + ": NAME TOO LONG\n\nBurn without them?",
       false},
      {"taller than the screen", "Information", many.join('\n'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMessageWindow box(Request(c.caption, c.text), nullptr);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.windowTitle(), c.caption);
    EXPECT_LE(box.CaptionTextWidth(), box.CaptionTextRect().Width());
    EXPECT_TRUE(ScreenArea().contains(box.frameGeometry())) << box.frameGeometry().width();
    // No line is wider than the space the text is shown in.
    EXPECT_LE(WidestLine(c.text, box.TextWidth()), box.TextWidth());
    const auto* scroller = box.findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);
    EXPECT_LE(box.TextWidth(), scroller->viewport()->width());
    EXPECT_EQ(box.TextScrolls(), c.scrolls);
    // Without scrolling, the whole text must fit the viewport, or its end would be cut off unseen.
    if (!c.scrolls) {
      EXPECT_LE(scroller->widget()->height(), scroller->viewport()->height());
    }
  }
}

TEST(MessageWindow, OpensCentredOverItsOwnerAndStaysOnTheScreen) {
  const QRect area = ScreenArea();
  struct Case {
    const char* name;
    QRect owner;  // empty: no owner
  };
  // The second owner starts 100 pixels left of and 60 above the screen's bottom right corner, so
  // most of its 400 by 300 lies outside.
  const Case cases[] = {
      {"over its owner", QRect(120, 90, 460, 330)},
      {"owner partly off the screen", QRect(area.right() - 100, area.bottom() - 60, 400, 300)},
      {"no owner", QRect()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a frame the owner's frameGeometry equals the rectangle set here.
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint);
    if (!c.owner.isEmpty()) {
      owner.setGeometry(c.owner);
      owner.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }
    TMessageWindow box(Request("Information", "Please add files or folders to the Burning List."),
                       c.owner.isEmpty() ? nullptr : &owner);
    const QRect over = c.owner.isEmpty() ? area : owner.frameGeometry();
    // The box is not shown before this, so its place must already be settled by the constructor.
    const QRect placed = box.frameGeometry();
    EXPECT_TRUE(area.contains(placed));
    // Centring is checked only for an owner wholly on the screen; for the others, staying on the
    // screen comes first. The tolerance of 1 covers the halving of odd sizes.
    if (area.contains(over)) {
      EXPECT_LE(std::abs(placed.center().x() - over.center().x()), 1);
      EXPECT_LE(std::abs(placed.center().y() - over.center().y()), 1);
    }
  }
}

TEST(MessageWindow, ButtonsKeysAndTheCloseButtonAnswer) {
  struct Case {
    const char* name;
    std::vector<TModalResult> buttons;
    std::function<void(TMessageWindow&)> act;
    TModalResult answer;
  };
  // In the click case, Buttons() follows the order of the request, so at(1) is mrCancel. The close
  // button gives the escape answer, which for a lone mrOk is mrOk too.
  const Case cases[] = {
      {"Enter takes the default",
       {mrYes, mrNo},
       [](TMessageWindow& b) { QTest::keyClick(&b, Qt::Key_Return); },
       mrYes},
      {"Esc takes the escape answer",
       {mrYes, mrNo},
       [](TMessageWindow& b) { QTest::keyClick(&b, Qt::Key_Escape); },
       mrNo},
      {"a button's letter without Alt",
       {mrYes, mrNo},
       [](TMessageWindow& b) { QTest::keyClick(&b, Qt::Key_N); },
       mrNo},
      {"a click on a button",
       {mrRetry, mrCancel},
       [](TMessageWindow& b) { QTest::mouseClick(b.Buttons().at(1), Qt::LeftButton); },
       mrCancel},
      {"the caption's close button",
       {mrOk},
       [](TMessageWindow& b) {
         const TRect r = b.CaptionTextRect();
         // The close button lies right of the caption's text.
         QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(r.Right + 10, (r.Top + r.Bottom) / 2));
       },
       mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRequest request = Request("Question", "Go on?", c.buttons);
    TMessageWindow box(request, nullptr);
    EXPECT_EQ(AnswerWith(box, [&] { c.act(box); }), c.answer);
  }
}

TEST(MessageWindow, TheCaptionDragsTheBox) {
  TMessageWindow box(Request("Information", "Moved"), nullptr);
  const QPoint start = box.pos();
  const TRect r = box.CaptionTextRect();
  const QPoint grip((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  QPoint moved;
  AnswerWith(box, [&] {
    QTest::mousePress(&box, Qt::LeftButton, {}, grip);
    // A mouse move in Qt carries no button of its own, only the set being held, here the left one.
    // The global position is passed as well, since local coordinates shift once the box moves
    // under the mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 25)),
                     box.mapToGlobal(QPointF(grip + QPoint(40, 25))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&box, &move);
    QTest::mouseRelease(&box, Qt::LeftButton, {}, grip + QPoint(40, 25));
    // Read while the box is still open. The Return that follows only serves to end Execute.
    moved = box.pos();
    QTest::keyClick(&box, Qt::Key_Return);
  });
  EXPECT_EQ(moved, start + QPoint(40, 25));
}

// A name too long to read whole shows its start and end around "…", and a
// text of many pages its first and last pages, so that the box stays a box;
// Ctrl+C still copies the whole text.
TEST(MessageWindow, ALongNameShowsItsEndsAndCtrlCCopiesItWhole) {
  const QString name = "start" + QString(20000, u'n') + "end";
  QString pages;
  // 4000 lines, about 98,900 characters in all, far over the 20,100 allowed for the shown text
  // below.
  for (int i = 0; i < 4000; ++i) pages += QString("line %1 of a long list\n").arg(i);
  struct Case {
    const char* name;
    QString text;
    QStringList shown;  // pieces the box shows
    bool scrolls;
  };
  // The pieces come from both sides of the cut, so a text that kept only its start or only its end
  // would fail.
  const Case cases[] = {
      {"a long name", "The skin \"" + name + "\" could not be loaded.",
       {"The skin \"start" + QString(200, u'n'), QString(200, u'n') + "end\" could not be loaded."}, false},
      {"a name in a path", "Cannot load \"/home/me/" + name + ".mskn\". File name too long",
       {"\"/home/me/start", "end.mskn\". File name too long"}, false},
      {"many pages", pages, {"line 0 of a long list\n", "line 3999 of a long list\n"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMessageWindow box(Request("Skin", c.text), nullptr);
    EXPECT_TRUE(box.ShownText().contains(QChar(0x2026)));
    EXPECT_LT(box.ShownText().size(), 20100);
    for (const QString& piece : c.shown) EXPECT_TRUE(box.ShownText().contains(piece)) << piece.left(40).toStdString();
    EXPECT_EQ(box.TextScrolls(), c.scrolls);
    EXPECT_TRUE(ScreenArea().contains(box.frameGeometry()));
    if (!c.scrolls) {
      EXPECT_LT(box.height(), ScreenArea().height() / 2);
    }
    // Emptied first, so that text left from the case before cannot pass for a fresh copy.
    QApplication::clipboard()->clear();
    AnswerWith(box, [&] {
      // Ctrl+C must leave the box open, as the Return after it gives the answer.
      QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
      QTest::keyClick(&box, Qt::Key_Return);
    });
    // The copy holds the caption, a blank line, the full text and a closing line break, not the
    // shortened text on show.
    EXPECT_EQ(QApplication::clipboard()->text(), "Skin\n\n" + c.text + "\n");
  }
}
