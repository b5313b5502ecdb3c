#include "platform/gui/InputTrace.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

TEST(InputTrace, NamesTheClickTheWidgetItsWindowAndWhoHoldsTheMouse) {
  QWidget window;
  window.setWindowTitle("Burn Audio CD");
  auto* button = new QPushButton("Add", &window);
  button->setObjectName("add");
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(3, 4), QPointF(405, 204), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  const QString line = InputTraceLine(button, &press);
  EXPECT_TRUE(line.startsWith("press 1 at (405,204) on QPushButton#add in 'Burn Audio CD' (sent)")) << line.toStdString();
  EXPECT_TRUE(line.contains("[grab -, modal -, popup -")) << line.toStdString();
  // A disabled button takes no click, and its line says so.
  button->setEnabled(false);
  const QString disabled = InputTraceLine(button, &press);
  EXPECT_TRUE(disabled.startsWith("press 1 at (405,204) on QPushButton#add in 'Burn Audio CD' (sent) (disabled) ["))
      << disabled.toStdString();
}

TEST(InputTrace, FollowsWindowsButNotTheirChildrenNorKeys) {
  QWidget window;
  window.setWindowTitle("Open");
  QWidget child(&window);
  QEvent shown(QEvent::Show);
  QEvent blocked(QEvent::WindowBlocked);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_TRUE(InputTraceLine(&window, &shown).startsWith("QWidget in 'Open' shown"));
  EXPECT_TRUE(InputTraceLine(&window, &blocked).startsWith("QWidget in 'Open' blocked"));
  EXPECT_TRUE(InputTraceLine(&child, &shown).isEmpty());
  EXPECT_TRUE(InputTraceLine(&window, &key).isEmpty());
}
