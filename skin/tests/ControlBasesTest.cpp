// The control bases: the border client rectangle, bevel and performance
// rules, buffered painting in every mode, transparency and blending over
// the parent, zero-size paints; the window hooks' order and Handled; the
// form option objects' clamping and notifications.

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "skin/se_controls.h"
#include "skin/se_formoptions.h"
#include "skin/se_hooks.h"

namespace {

// Exercises the control bases by painting them and reading back pixels, the hooks by sending
// messages to a control that records what reaches it, and the option objects by setting values and
// counting change callbacks. Render paints a control into an image without needing a window, and
// Probe counts the paint steps. Target, RecordingHook and OtherFilter append to one shared Trace,
// so a hook test compares a single ordered list. Expected system colours go through ControlRgb,
// which forces the top byte to 0xFF because an RGB32 image reports opaque pixels.
QRgb ControlRgb(TColor color) { return ColorToQColor(color).rgb() | 0xFF000000u; }

// A control that counts its painting steps.
class Probe : public TSeCustomControl {
 public:
  using TSeCustomControl::TSeCustomControl;
  int backgrounds = 0;
  int borders = 0;

 protected:
  // Counts first and then hands on to the base, so a Probe still paints like a plain
  // TSeCustomControl and can be used in the pixel tests too.
  void PaintBackground() override {
    ++backgrounds;
    TSeCustomControl::PaintBackground();
  }
  void PaintBorder() override {
    ++borders;
    TSeCustomControl::PaintBorder();
  }
};

// The control must have a width and a height, since a QImage without either is null and cannot be
// painted on. The black fill gives pixels the control leaves alone a known value, as a new QImage
// starts with undefined contents.
QImage Render(TSeCustomControl& control) {
  QImage image(control.Width(), control.Height(), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  control.PaintTo(painter);
  return image;
}

// No bounds are set, so the expected rectangles rest on the default size of 100 by 30. The border
// width counts on all four sides; each cut other than kbvNone adds the bevel width, but only on
// the chosen sides.
TEST(SeCustomControl, BorderClientRectCountsBorderAndBevelsOnTheirSides) {
  struct Case {
    int border_width;
    int bevel_width;
    TSeBevelCut inner;
    TSeBevelCut outer;
    TSeBevelSides sides;
    TRect expected;
  };
  const TSeBevelSides left_top = SeBevelSide(kbsLeft) | SeBevelSide(kbsTop);
  // Second case: left and top lose 3 + 1 + 1 = 5, while right and bottom lose the border alone,
  // giving 100 - 3 = 97 and 30 - 3 = 27. The last case shows that kbvSpace and kbvBorder take room
  // as well: 100 - 1 - 1 = 98.
  const Case cases[] = {
      {0, 0, kbvLowered, kbvLowered, kbsAllSides, Rect(0, 0, 100, 30)},
      {3, 1, kbvLowered, kbvRaised, left_top, Rect(5, 5, 97, 27)},
      {0, 2, kbvNone, kbvRaised, kbsAllSides, Rect(2, 2, 98, 28)},
      {0, 2, kbvNone, kbvNone, kbsAllSides, Rect(0, 0, 100, 30)},
      {1, 0, kbvRaised, kbvRaised, kbsAllSides, Rect(1, 1, 99, 29)},
      {0, 1, kbvSpace, kbvBorder, SeBevelSide(kbsRight) | SeBevelSide(kbsBottom), Rect(0, 0, 98, 28)},
  };
  for (const Case& c : cases) {
    // A new control for each case, so no cut or width carries over from the one before.
    TSeCustomControl control;
    control.SetBorderWidth(c.border_width);
    control.SetBevelWidth(c.bevel_width);
    control.SetBevelInner(c.inner);
    control.SetBevelOuter(c.outer);
    control.SetBevelSides(c.sides);
    EXPECT_EQ(control.GetBorderClientRect(), c.expected) << c.border_width << " " << c.bevel_width;
    // The general client rectangle has to agree with the border one, because child layout and
    // painting would otherwise use different areas.
    EXPECT_EQ(control.ClientRect(), c.expected);
  }
}

// The kind and the two cuts are tied one way: a kind writes both cuts, while writing one cut drops
// the kind to kbkNone and leaves the other cut alone.
TEST(SeCustomControl, BevelKindSetsBothCutsAndACutResetsTheKind) {
  TSeCustomControl control;
  control.SetBevelKind(kbkBorder);
  EXPECT_EQ(control.BevelInner(), kbvBorder);
  EXPECT_EQ(control.BevelOuter(), kbvBorder);
  control.SetBevelInner(kbvRaised);
  EXPECT_EQ(control.BevelKind(), kbkNone);
  EXPECT_EQ(control.BevelOuter(), kbvBorder);
  control.SetBevelKind(kbkFlat);
  EXPECT_EQ(control.BevelInner(), kbvFlatBorder);
  // Going back to kbkNone does not clear the cuts; they keep what the last kind gave them.
  control.SetBevelKind(kbkNone);
  EXPECT_EQ(control.BevelInner(), kbvFlatBorder);
}

TEST(SeCustomControl, BlendingNeedsABuffer) {
  TSeCustomControl control;
  EXPECT_EQ(control.Performance(), tbpNoBuffer);
  control.Blending()->SetEnabled(true);
  EXPECT_EQ(control.Performance(), tbpDoubleBuffer);
  // While blending is on, a request for no buffer ends up as tbpDoubleBuffer. The shared buffer is
  // accepted, since it is a buffer too.
  control.SetPerformance(tbpNoBuffer);
  EXPECT_EQ(control.Performance(), tbpDoubleBuffer);
  control.SetPerformance(tbpSharedBuffer);
  EXPECT_EQ(control.Performance(), tbpSharedBuffer);

  TSeCustomControl other;
  TSeBlending on;
  on.SetEnabled(true);
  // SetBlending takes over the values and leaves the control with an object of its own, hence the
  // pointer check below. Taking over an enabled state must raise the performance just as enabling
  // it directly does.
  other.SetBlending(on);
  EXPECT_EQ(other.Performance(), tbpDoubleBuffer);
  EXPECT_TRUE(other.Blending()->Enabled());
  EXPECT_NE(other.Blending(), &on);

  // TSeGraphicControl has to keep the same rule as the windowed base.
  TSeGraphicControl graphic;
  graphic.SetBlending(on);
  EXPECT_EQ(graphic.Performance(), tbpDoubleBuffer);
  graphic.SetPerformance(tbpNoBuffer);
  EXPECT_EQ(graphic.Performance(), tbpDoubleBuffer);
}

TEST(SeCustomControl, EveryPerformancePaintsTheSamePicture) {
  QImage first;
  for (TSePerformance performance : {tbpNoBuffer, tbpSharedBuffer, tbpDoubleBuffer}) {
    TSeCustomControl control;
    control.SetBounds(0, 0, 40, 20);
    control.SetColor(clWindow);
    // One pixel of outer bevel and one of border: pixel 0 is the bevel, shadow at the top left and
    // highlight at the bottom right, and pixel 1 is the border, which shows the control's own
    // colour.
    control.SetBevelWidth(1);
    control.SetBevelOuter(kbvLowered);
    control.SetBevelInner(kbvNone);
    control.SetBorderWidth(1);
    control.SetPerformance(performance);
    const QImage image = Render(control);
    EXPECT_EQ(image.pixel(0, 0), ControlRgb(clBtnShadow)) << performance;
    EXPECT_EQ(image.pixel(39, 19), ControlRgb(clBtnHighlight)) << performance;
    EXPECT_EQ(image.pixel(1, 1), ControlRgb(clWindow)) << performance;
    EXPECT_EQ(image.pixel(20, 10), ControlRgb(clWindow)) << performance;
    // The first mode's picture becomes the reference. Comparing whole images catches differences
    // away from the four pixels sampled above.
    if (first.isNull())
      first = image;
    else
      EXPECT_EQ(image, first) << performance;
  }
}

TEST(SeCustomControl, ZeroSizePaintsNothing) {
  for (TSePerformance performance : {tbpNoBuffer, tbpSharedBuffer, tbpDoubleBuffer}) {
    Probe control;
    control.SetPerformance(performance);
    control.SetBounds(0, 0, 0, 30);
    // A separate image is used because Render would make one of the control's own size, which is
    // null here. Its contents are never read; the Probe's counters tell whether anything was
    // painted.
    QImage image(10, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    control.PaintTo(painter);
    control.SetBounds(0, 0, 30, 0);
    control.PaintTo(painter);
    EXPECT_EQ(control.backgrounds, 0);
    EXPECT_EQ(control.borders, 0);
  }
}

// The main window while Options is open: disabled, and nothing in it hot,
// neither the control the mouse was on nor one it passes over.
TEST(SeCustomControl, NothingInADisabledWindowIsDrawnHot) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 120, 80);
  auto* windowed = Create<TSeCustomControl>(form.get());
  windowed->SetParent(form.get());
  windowed->SetBounds(0, 0, 50, 30);
  auto* graphic = Create<TSeGraphicControl>(form.get());
  graphic->SetParent(form.get());
  graphic->SetBounds(60, 0, 50, 30);
  // The enter event is sent straight to the widget, so the result does not depend on where the
  // real mouse is and the form need not be shown. sendEvent returns only after delivery, so the
  // state can be checked at once.
  const auto enter = [](QWidget* control) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(control, &event);
  };
  enter(windowed);
  enter(graphic);
  ASSERT_TRUE(windowed->MouseInControl());
  ASSERT_TRUE(graphic->MouseInControl());

  // No leave event is sent here: disabling the parent form alone has to clear the hot state of
  // both controls.
  form->SetEnabled(false);
  EXPECT_FALSE(windowed->MouseInControl());
  EXPECT_FALSE(graphic->MouseInControl());
  // An enter that arrives while the form is disabled must not make either control hot again.
  enter(windowed);
  enter(graphic);
  EXPECT_FALSE(windowed->MouseInControl());
  EXPECT_FALSE(graphic->MouseInControl());

  form->SetEnabled(true);
  // Disabling must not block the hot state for good, so a new enter after enabling has to work.
  enter(graphic);
  EXPECT_TRUE(graphic->MouseInControl());
}

TEST(SeCustomControl, TransparentShowsTheParentAndBlendingMixesWithIt) {
  auto form = CreateUnique<TForm>();
  form->SetBounds(0, 0, 120, 80);
  auto* parent = Create<TSeCustomControl>(form.get());
  parent->SetParent(form.get());
  parent->SetBounds(0, 0, 100, 60);
  // TColor keeps red in the low byte and blue in the high one, the reverse of QRgb, so this value
  // is compared with qRgb(0, 0, 255) below.
  parent->SetColor(TColor(0x00FF0000));  // blue
  auto* child = Create<Probe>(form.get());
  child->SetParent(parent);
  child->SetBounds(10, 10, 30, 20);
  child->SetColor(TColor(0x000000FF));  // red

  child->SetTransparent(true);
  QImage image = Render(*child);
  // The child's two opposite corners lie at (10, 10) and (39, 29) in the parent, well inside it,
  // so both must show the parent's blue.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 255));
  EXPECT_EQ(image.pixel(29, 19), qRgb(0, 0, 255));

  child->SetTransparent(false);
  child->Blending()->SetValue(128);
  child->Blending()->SetEnabled(true);
  image = Render(*child);
  const QRgb mixed = image.pixel(5, 5);
  // The child's red weighs 128 of 255 and the parent's blue the remaining 127. One step of
  // tolerance allows for rounding in the mix.
  EXPECT_NEAR(qRed(mixed), 128, 1);
  EXPECT_NEAR(qBlue(mixed), 127, 1);
  EXPECT_EQ(qGreen(mixed), 0);

  // On screen, straight onto the window as well as through a buffer.
  form->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  // Blending has to go off first, because with it on the loop's request for tbpNoBuffer would not
  // be kept.
  child->Blending()->SetEnabled(false);
  child->SetTransparent(true);
  for (TSePerformance performance : {tbpNoBuffer, tbpSharedBuffer}) {
    child->SetPerformance(performance);
    const QImage shot = child->grab().toImage();
    EXPECT_EQ(shot.pixel(3, 3), qRgb(0, 0, 255)) << performance;
  }

  // A parent that does not answer the erase message is drawn by Qt.
  form->SetColor(TColor(0x0000FF00));  // green
  auto* on_form = Create<Probe>(form.get());
  on_form->SetParent(form.get());
  // Placed clear of the 100 by 60 blue parent and inside the 120 by 80 form, so only the form's
  // green can lie behind it.
  on_form->SetBounds(105, 62, 10, 10);
  on_form->SetTransparent(true);
  image = Render(*on_form);
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(9, 9), qRgb(0, 255, 0));
}

// ---- hooks ----

struct Trace {
  // Lines are added in the order of delivery; a test that sends more than one message clears them
  // in between.
  std::vector<std::string> lines;
};

class Target : public TCustomControl {
 public:
  Target(TComponent* owner, Trace* trace) : TCustomControl(owner), trace_(trace) {}

 protected:
  // The result 7 tells the caller of Perform that the message got as far as the control; a message
  // stopped by a hook returns 0 instead.
  void Dispatch(TMessage& message) override {
    trace_->lines.push_back("control " + std::to_string(message.Msg));
    message.Result = 7;
  }

 private:
  // Not owned. Each test declares its Trace before the target and the hooks, so it is destroyed
  // after them.
  Trace* trace_;
};

class RecordingHook : public TSeHook {
 public:
  RecordingHook(TComponent* owner, Trace* trace, std::string name, bool consume = false)
      : TSeHook(owner), trace_(trace), name_(std::move(name)), consume_(consume) {}
  bool fail = false;

 protected:
  // Other Qt events are skipped to keep the trace to messages sent by the test. The line is
  // recorded before the throw, so a failing hook still shows up in the order.
  void HookEvent(QEvent* event) override {
    if (event->type() != TMessageEvent::EventType()) return;
    trace_->lines.push_back("before " + name_);
    if (fail) throw Exception("hook failed");
    if (consume_) SetHandled(true);
  }
  // Records the second phase and then passes the event on, so the base class behaviour stays in
  // effect.
  void DoAfterMessage(QEvent* event, bool& handled) override {
    if (event->type() == TMessageEvent::EventType()) trace_->lines.push_back("after " + name_);
    TSeHook::DoAfterMessage(event, handled);
  }

 private:
  Trace* trace_;
  std::string name_;
  bool consume_;
};

using Lines = std::vector<std::string>;

TEST(SeHook, LastAttachedSeesEachEventFirstInBothPhases) {
  Trace trace;
  auto target = std::make_unique<Target>(nullptr, &trace);
  RecordingHook first(nullptr, &trace, "first");
  RecordingHook second(nullptr, &trace, "second");
  first.SetControl(target.get());
  second.SetControl(target.get());
  // Hooks on the same control share one ControlHook, which is what lets them be called in a fixed
  // order.
  EXPECT_EQ(first.ControlHook(), second.ControlHook());
  EXPECT_EQ(target->Perform(1234), 7);
  EXPECT_EQ(trace.lines, (Lines{"before second", "before first", "control 1234", "after second", "after first"}));

  trace.lines.clear();
  // An inactive hook is left out of both phases, though its control is not taken away.
  second.SetActive(false);
  target->Perform(1);
  EXPECT_EQ(trace.lines, (Lines{"before first", "control 1", "after first"}));
}

TEST(SeHook, HandledStopsTheOthersAndTheControl) {
  Trace trace;
  auto target = std::make_unique<Target>(nullptr, &trace);
  RecordingHook first(nullptr, &trace, "first");
  RecordingHook second(nullptr, &trace, "second", true);
  first.SetControl(target.get());
  second.SetControl(target.get());
  // Dispatch never ran, so the result stays 0. The after phase is dropped as well, even for the
  // hook that handled the message.
  EXPECT_EQ(target->Perform(5), 0);
  EXPECT_EQ(trace.lines, (Lines{"before second"}));
}

TEST(SeHook, AFailingHookIsReportedAndTheOthersStillRun) {
  Trace trace;
  std::vector<std::string> errors;
  // The handler is global to the application and the lambda refers to the local errors list, so
  // the old one must be put back before this test returns.
  auto saved = Application().OnException;
  Application().OnException = [&](TComponent*, const std::exception& e) { errors.push_back(e.what()); };
  {
    // The inner block destroys the hooks and the target while the collecting handler is still
    // installed.
    auto target = std::make_unique<Target>(nullptr, &trace);
    RecordingHook first(nullptr, &trace, "first");
    RecordingHook second(nullptr, &trace, "second");
    second.fail = true;
    first.SetControl(target.get());
    second.SetControl(target.get());
    target->Perform(9);
  }
  Application().OnException = saved;
  EXPECT_EQ(errors, (Lines{"hook failed"}));
  // The failing hook is not taken out: its after phase runs, and the message still reaches the
  // other hook and the control.
  EXPECT_EQ(trace.lines, (Lines{"before second", "before first", "control 9", "after second", "after first"}));
}

// Someone else's filter, installed after the hooks.
class OtherFilter : public QObject {
 public:
  explicit OtherFilter(Trace* trace) : trace_(trace) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == TMessageEvent::EventType()) trace_->lines.push_back("other");
    return false;
  }

 private:
  Trace* trace_;
};

TEST(SeHook, RemovingTheLastHookLeavesOthersFiltersAndTheControlAlone) {
  Trace trace;
  auto target = std::make_unique<Target>(nullptr, &trace);
  OtherFilter other(&trace);
  {
    RecordingHook hook(nullptr, &trace, "hook");
    hook.SetControl(target.get());
    // Qt asks the filter installed last first, which is why "other" comes before the hook.
    target->installEventFilter(&other);
    target->Perform(3);
    EXPECT_EQ(trace.lines, (Lines{"other", "before hook", "control 3", "after hook"}));
  }
  trace.lines.clear();
  // The hook is gone with its block. Only its own filter may go with it, so the other filter and
  // the control must still get the message.
  target->Perform(4);
  EXPECT_EQ(trace.lines, (Lines{"other", "control 4"}));
}

TEST(SeHook, AControlDestroyedUnderItsHooksLeavesThemDetached) {
  Trace trace;
  auto target = std::make_unique<Target>(nullptr, &trace);
  RecordingHook hook(nullptr, &trace, "hook");
  hook.SetControl(target.get());
  ASSERT_NE(hook.ControlHook(), nullptr);
  // The hook outlives its control, so it has to forget the pointer at this moment; its own
  // destructor runs later, when the control no longer exists. Being active is a setting of the
  // hook and stays.
  target.reset();
  EXPECT_EQ(hook.Control(), nullptr);
  EXPECT_EQ(hook.ControlHook(), nullptr);
  EXPECT_TRUE(hook.Active());
}

// ---- form option objects ----

TEST(SeFormOptions, SettersClampAndNotifyOnlyOnChange) {
  TSeBlending blending;
  int notes = 0;
  blending.OnChange = [&](TSeBlending*) { ++notes; };
  // 150 is the value a new object already has, so nothing changes and no note is sent. The next
  // two calls are clamped to 255 and 0, both real changes, which makes two notes.
  blending.SetValue(150);
  EXPECT_EQ(notes, 0);
  blending.SetValue(300);
  EXPECT_EQ(blending.Value(), 255);
  blending.SetValue(-4);
  EXPECT_EQ(blending.Value(), 0);
  EXPECT_EQ(notes, 2);

  TSeShadow shadow;
  shadow.SetEnabled(true);
  // Size 0 also switches the shadow off, so the enabled state set just before is lost.
  shadow.SetSize(0);
  EXPECT_FALSE(shadow.Enabled());
  EXPECT_EQ(shadow.Size(), 0);
  shadow.SetSize(25);
  EXPECT_EQ(shadow.Size(), 20);

  TSeAnimation animation;
  // The time is held between 50 and 9000: 10 is raised to 50, 51 passes unchanged and 10000 is cut
  // to 9000.
  animation.SetTime(10);
  EXPECT_EQ(animation.Time(), 50);
  animation.SetTime(51);
  EXPECT_EQ(animation.Time(), 51);
  animation.SetTime(10000);
  EXPECT_EQ(animation.Time(), 9000);
  animation.SetResolution(0);
  EXPECT_EQ(animation.Resolution(), 1);
  animation.SetTileCount(99);
  EXPECT_EQ(animation.TileCount(), 20);

  TSeGravitation gravitation;
  gravitation.SetSize(0);
  EXPECT_EQ(gravitation.Size(), 1);
  gravitation.SetSize(80);
  EXPECT_EQ(gravitation.Size(), 50);
}

TEST(SeFormOptions, AssigningPopupOptionsCopiesThePartsAndNotifiesOnceAfterThem) {
  TSePopupMenuOptions source;
  source.Blending()->SetEnabled(true);
  source.Blending()->SetValue(90);
  source.Shadow()->SetSize(7);
  source.Animation()->SetEffect(keDiagonal);
  TSePopupMenuOptions target;
  std::vector<std::string> notes;
  // The callbacks sit on the target's own parts and must outlast Assign, which takes over values
  // and not the source's callbacks.
  target.Blending()->OnChange = [&](TSeBlending*) { notes.push_back("blending"); };
  target.Shadow()->OnChange = [&](TSeShadow*) { notes.push_back("shadow"); };
  target.OnChange = [&](TSePopupMenuOptions*) { notes.push_back("options"); };
  target.Assign(source);
  // Blending changes both its enabled state and its value but reports once, and the options object
  // reports last, when its parts have already been updated.
  EXPECT_EQ(notes, (Lines{"blending", "shadow", "options"}));
  EXPECT_TRUE(target.Blending()->Enabled());
  EXPECT_EQ(target.Blending()->Value(), 90);
  EXPECT_EQ(target.Shadow()->Size(), 7);
  EXPECT_EQ(target.Animation()->Effect(), keDiagonal);
}

}  // namespace
