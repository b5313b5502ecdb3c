// A window that the program minimised and the window manager restored (as
// a task bar, alt-tab or a pager does: a _NET_ACTIVE_WINDOW message) is
// restored for the program too: the skinned frame no longer holds it
// minimised (its minimise button minimises it again, a maximised window
// comes back maximised), the program no longer counts itself minimised,
// and the window, hidden and shown again, is mapped on the screen, not
// iconified. The tests run in a child of this program under Xvfb with
// openbox, minimise with real clicks (xdotool) on the frame's button and
// restore through the window manager.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTest>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "platform/gui/X11Windows.h"
#include "platform/gui/testmain/ChildRun.h"
#include "platform/gui/testmain/Patience.h"
#include "skin/se_engine.h"
#include "skin/se_objectclasses.h"
#include "skin/se_skinform.h"
#include "skin/tests/RealInput.h"
#include "TestPaths.h"

namespace {

constexpr const char* kChildVariable = "BURNER_WM_RESTORE_CHILD";

// On the screen: mapped by the window manager and not iconified.
bool IsOnScreen(TForm* form) {
  QWindow* window = form->windowHandle();
  return window && window->isExposed() && !form->isMinimized();
}

// Iconified by the window manager.
bool Iconified(TForm* form) {
  QWindow* window = form->windowHandle();
  return form->isMinimized() && (!window || !window->isExposed());
}

// Counts the left button's releases the form gets; the frame acts on one
// while it is delivered.
struct ReleaseCounter : QObject {
  explicit ReleaseCounter(QObject* form) : form(form) { form->installEventFilter(this); }
  ~ReleaseCounter() override {
    if (form) form->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++count;
    return false;
  }
  QPointer<QObject> form;
  int count = 0;
};

// As a pager or wmctrl asks the window manager to maximise a window: a
// _NET_WM_STATE message to the root window.
void AskTheManagerToMaximise(QWidget* form) {
  xcb_connection_t* c = x11::Connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = xcb_window_t(form->winId());
  message.type = atom("_NET_WM_STATE");
  message.data.data32[0] = 1;  // add
  message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
  message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  message.data.data32[3] = 1;  // from an application
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

class WindowManagerRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet(kChildVariable))
      GTEST_SKIP() << "runs only under WindowManagerRestoreXvfb";
    ASSERT_TRUE(realinput::Available()) << "needs the xcb platform and xdotool";
    Application();  // the program's application object, with its watches
    RegisterSkinObjectClasses();
    engine_ = CreateUnique<TSeSkinEngine>();
    engine_->Source().LoadFromSourceFile(std::string(BurnerSourceDir()) + "/resources/skins/devoir/skin.txt");
  }
  void TearDown() override {
    forms_.clear();
    engine_.reset();
  }

  TForm* AddForm(const QString& caption, int left) {
    forms_.push_back(CreateUnique<TForm>());
    TForm* form = forms_.back().get();
    form->SetBounds(left, 100, 360, 260);
    form->SetCaption(caption);
    return form;
  }
  // A form with a skinned frame that minimises the program, as the
  // program's windows have.
  TSeSkinForm* AddSkinnedForm(const QString& caption, int left) {
    TForm* form = AddForm(caption, left);
    auto* frame = Create<TSeSkinForm>(form);
    frame->Gravitation()->SetEnabled(false);
    frame->SetBorderIcons(kbiClose | kbiSystemMenu | kbiMinimize | kbiMaximize);
    frame->SetSkinEngine(engine_.get());
    return frame;
  }

  static void Show(TForm* form) {
    form->Show();
    ASSERT_TRUE(QTest::qWaitFor([form] { return IsOnScreen(form); }, kPatienceMs)) << "not shown";
  }

  // A real click on a button of the frame's caption. Each click lands on
  // the other half of the button from the one before: two clicks on one
  // point as close together as a test makes them would be a double click.
  void ClickFrameButton(TSeSkinForm* frame, const char* name) {
    frame->HitTest(0, 0);  // the skin's copy takes the window's state and icons
    TSeSkinObject* button = frame->SkinCopy() ? frame->SkinCopy()->FindObjectByName(name) : nullptr;
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->Visible()) << name << " is not on the caption";
    auto* form = static_cast<TForm*>(frame->Owner());
    left_half_ = !left_half_;
    const int x = button->Left() + (left_half_ ? button->Width() / 4 : button->Width() * 3 / 4);
    const QPoint at = form->mapToGlobal(QPoint(x, button->Top() + button->Height() / 2));
    realinput::XDo xdo;
    xdo.Start(realinput::ClickAt(at));
    ASSERT_TRUE(xdo.Finish());
  }

  void MinimiseWithButton(TSeSkinForm* frame) {
    auto* form = static_cast<TForm*>(frame->Owner());
    ASSERT_NO_FATAL_FAILURE(ClickFrameButton(frame, "Minimize"));
    ASSERT_TRUE(QTest::qWaitFor([form] { return Iconified(form); }, kPatienceMs))
        << "the minimise button did not minimise the window";
    // The frame hears of it from the window manager.
    EXPECT_TRUE(QTest::qWaitFor([frame] { return frame->WindowState() == kwsMinimized; }, kPatienceMs));
    EXPECT_TRUE(Application().IsMinimized());
  }

  // A real click on a caption button, and the program has handled it.
  void ClickFrameButtonAndWait(TSeSkinForm* frame, const char* name) {
    auto* form = static_cast<TForm*>(frame->Owner());
    ReleaseCounter releases(form);
    ASSERT_NO_FATAL_FAILURE(ClickFrameButton(frame, name));
    ASSERT_TRUE(QTest::qWaitFor([&] { return releases.count > 0; }, kPatienceMs)) << "the click never came";
  }

  // As a task bar, alt-tab or a pager restores a window.
  static void RestoreThroughTheWindowManager(TForm* form) {
    realinput::XDo xdo;
    xdo.Start({"windowactivate", QString::number(form->winId())});
    xdo.Finish();  // xdotool may complain of the manager's answer; the window tells
    ASSERT_TRUE(QTest::qWaitFor([form] { return IsOnScreen(form); }, kPatienceMs))
        << "the window manager did not restore the window";
  }

  // Hidden (the close button's work) and shown again: on the screen, as
  // it was last shown.
  static void HideAndShowAgain(TForm* form) {
    // The hint the manager maps the window by follows its restore, once
    // the program has read the restore.
    EXPECT_TRUE(
        QTest::qWaitFor([form] { return x11::MapsIconified(form->windowHandle()) != true; }, kPatienceMs))
        << "the window is still to be mapped iconified";
    form->Hide();
    ASSERT_TRUE(QTest::qWaitFor([form] { return !form->windowHandle()->isExposed(); }, kPatienceMs));
    form->Show();
    EXPECT_TRUE(QTest::qWaitFor([form] { return IsOnScreen(form); }, kPatienceMs))
        << "shown again, the window is not on the screen";
  }

  std::unique_ptr<TSeSkinEngine> engine_;
  std::vector<std::unique_ptr<TForm>> forms_;
  bool left_half_ = false;
};

}  // namespace

TEST_F(WindowManagerRestore, AWindowRestoredByTheManagerIsRestoredForTheFrameAndTheProgram) {
  // Normal or maximised when minimised: it comes back as it was.
  for (const TSeWindowState before : {kwsNormal, kwsMaximized}) {
    SCOPED_TRACE(before == kwsNormal ? "normal" : "maximised");
    TSeSkinForm* frame = AddSkinnedForm("Restored", 120);
    auto* form = static_cast<TForm*>(frame->Owner());
    ASSERT_NO_FATAL_FAILURE(Show(form));
    const TRect normal = form->BoundsRect();
    if (before == kwsMaximized) {
      ASSERT_NO_FATAL_FAILURE(ClickFrameButton(frame, "Maximize"));
      ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->WindowState() == kwsMaximized; }, kPatienceMs));
    }
    const TRect bounds = form->BoundsRect();

    ASSERT_NO_FATAL_FAILURE(MinimiseWithButton(frame));
    ASSERT_NO_FATAL_FAILURE(RestoreThroughTheWindowManager(form));
    EXPECT_EQ(frame->WindowState(), before);
    EXPECT_FALSE(Application().IsMinimized());
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->BoundsRect() == bounds; }, kPatienceMs));

    ASSERT_NO_FATAL_FAILURE(HideAndShowAgain(form));
    EXPECT_EQ(frame->WindowState(), before);
    // The frame takes its minimise button as a minimise again, not as a
    // restore of a window it still held minimised.
    ASSERT_NO_FATAL_FAILURE(MinimiseWithButton(frame));
    ASSERT_NO_FATAL_FAILURE(RestoreThroughTheWindowManager(form));
    EXPECT_EQ(frame->WindowState(), before);
    if (before == kwsMaximized) {
      // Its restore button brings back the size it had before it was
      // maximised.
      ASSERT_NO_FATAL_FAILURE(ClickFrameButton(frame, "Restore"));
      EXPECT_TRUE(QTest::qWaitFor([&] { return form->BoundsRect() == normal; }, kPatienceMs))
          << "restored to " << form->Width() << "x" << form->Height();
    }
    forms_.clear();
  }
}

// The program minimises all its windows together; the manager restoring
// one of them brings the program back, the others with it.
TEST_F(WindowManagerRestore, RestoringOneWindowBringsTheProgramsOtherWindowsBack) {
  TSeSkinForm* frame = AddSkinnedForm("Minimised by its button", 60);
  auto* skinned = static_cast<TForm*>(frame->Owner());
  TForm* other = AddForm("Minimised with it", 520);
  ASSERT_NO_FATAL_FAILURE(Show(skinned));
  ASSERT_NO_FATAL_FAILURE(Show(other));
  ASSERT_NO_FATAL_FAILURE(MinimiseWithButton(frame));
  ASSERT_TRUE(QTest::qWaitFor([other] { return Iconified(other); }, kPatienceMs));

  ASSERT_NO_FATAL_FAILURE(RestoreThroughTheWindowManager(other));
  EXPECT_FALSE(Application().IsMinimized());
  EXPECT_TRUE(QTest::qWaitFor([skinned] { return IsOnScreen(skinned); }, kPatienceMs))
      << "the window minimised by its button stayed minimised";
  EXPECT_EQ(frame->WindowState(), kwsNormal);
  ASSERT_NO_FATAL_FAILURE(HideAndShowAgain(skinned));
  ASSERT_NO_FATAL_FAILURE(HideAndShowAgain(other));
}

// A window without a skinned frame, minimised with the whole program (the
// start page's minimise button), comes back on the screen the next time
// it is shown, and the program can minimise itself again.
TEST_F(WindowManagerRestore, APlainWindowMinimisedWithTheProgramIsShownAgainAfterTheManagersRestore) {
  TForm* form = AddForm("Plain", 200);
  ASSERT_NO_FATAL_FAILURE(Show(form));
  Application().Minimize();
  ASSERT_TRUE(QTest::qWaitFor([form] { return Iconified(form); }, kPatienceMs));
  ASSERT_NO_FATAL_FAILURE(RestoreThroughTheWindowManager(form));
  EXPECT_FALSE(Application().IsMinimized());
  ASSERT_NO_FATAL_FAILURE(HideAndShowAgain(form));
  Application().Minimize();
  EXPECT_TRUE(QTest::qWaitFor([form] { return Iconified(form); }, kPatienceMs))
      << "the program did not minimise itself again";
  ASSERT_NO_FATAL_FAILURE(RestoreThroughTheWindowManager(form));
}

// Maximised by the window manager (its window menu, a pager): the caption
// shows the restore button, which gives the window its normal size back.
TEST_F(WindowManagerRestore, AWindowTheManagerMaximisedIsRestoredByItsCaption) {
  TSeSkinForm* frame = AddSkinnedForm("Maximised by the manager", 120);
  auto* form = static_cast<TForm*>(frame->Owner());
  ASSERT_NO_FATAL_FAILURE(Show(form));
  const TRect normal = form->BoundsRect();
  AskTheManagerToMaximise(form);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Width() > normal.Width(); }, kPatienceMs))
      << "the window manager did not maximise the window";
  EXPECT_TRUE(QTest::qWaitFor([frame] { return frame->WindowState() == kwsMaximized; }, kPatienceMs))
      << "the caption does not show the window maximised";
  ASSERT_NO_FATAL_FAILURE(ClickFrameButton(frame, "Restore"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->BoundsRect() == normal; }, kPatienceMs))
      << "restored to " << form->Width() << "x" << form->Height();
  EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(frame->WindowState(), kwsNormal);
}

// With no window manager nothing iconifies a window: the caption's minimise
// leaves the window on the screen with a normal caption, and its buttons
// act from that state.
TEST_F(WindowManagerRestore, WithoutAManagerTheMinimiseButtonLeavesANormalWindow) {
  if (x11::ManagerRuns() != false) GTEST_SKIP() << "runs under WindowManagerRestoreXvfb.WithoutAManager";
  TSeSkinForm* frame = AddSkinnedForm("Nothing iconifies it", 120);
  auto* form = static_cast<TForm*>(frame->Owner());
  ASSERT_NO_FATAL_FAILURE(Show(form));
  const TRect normal = form->BoundsRect();
  ASSERT_NO_FATAL_FAILURE(ClickFrameButtonAndWait(frame, "Minimize"));
  EXPECT_EQ(frame->WindowState(), kwsNormal);
  EXPECT_FALSE(form->isMinimized());
  EXPECT_FALSE(Application().IsMinimized());
  EXPECT_TRUE(IsOnScreen(form));
  // The maximise button is there and maximises; hidden and shown again the
  // window is still a normal one.
  ASSERT_NO_FATAL_FAILURE(ClickFrameButtonAndWait(frame, "Maximize"));
  EXPECT_EQ(frame->WindowState(), kwsMaximized);
  ASSERT_NO_FATAL_FAILURE(ClickFrameButtonAndWait(frame, "Restore"));
  EXPECT_EQ(form->BoundsRect(), normal);
  form->Hide();
  ASSERT_NO_FATAL_FAILURE(Show(form));
  EXPECT_EQ(frame->WindowState(), kwsNormal);
}

// The window manager restores windows: the child runs under openbox.
TEST(WindowManagerRestoreXvfb, UnderOpenbox) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  for (const char* tool : {"xdotool", "openbox", "xprop"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  const ChildRun child =
      RunUnderXvfb("WindowManagerRestore.*:-WindowManagerRestore.WithoutAManager*", {{kChildVariable, "1"}},
                   kXvfbChildLimitMs, "openbox");
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}

// The same display with no window manager at all.
TEST(WindowManagerRestoreXvfb, WithoutAManager) {
  if (qEnvironmentVariableIsSet(kChildVariable)) GTEST_SKIP();
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  const ChildRun child = RunUnderXvfb("WindowManagerRestore.WithoutAManager*", {{kChildVariable, "1"}});
  if (!child.ran) GTEST_SKIP() << "xvfb-run is not installed: the X11 run did not happen";
  EXPECT_TRUE(ChildPassed(child));
}
