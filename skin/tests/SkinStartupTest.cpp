// The skin library's start-up and shut-down as the program runs them: the
// counted calls, what the first start-up makes and registers, and what the
// last shut-down frees (and what it leaves to others).

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/Application.h"
#include "platform/gui/Component.h"
#include "platform/gui/Forms.h"
#include "skin/se_controls.h"
#include "skin/se_formoptions.h"
#include "skin/se_hooks.h"
#include "skin/se_listbox.h"
#include "skin/se_menus.h"
#include "skin/se_msgdialog.h"
#include "skin/se_speedbuttons.h"
#include "skin/se_tabsheets.h"
#include "skin/se_winxp.h"

namespace {

QSize ScreenPlus500() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return (screen ? screen->size() : QSize(1024, 768)) + QSize(500, 500);
}

// Each class the start-up registers, and a check that what the registry
// makes is of that class.
struct Registered {
  const char* name;
  bool component;
  std::function<bool(TPersistent*)> is;
};

template <class T>
Registered Entry(const char* name) {
  return {name, std::is_base_of_v<TComponent, T>,
          [](TPersistent* p) { return dynamic_cast<T*>(p) != nullptr; }};
}

const std::vector<Registered>& RegisteredClasses() {
  static const std::vector<Registered> classes = {
      Entry<TSeCustomItem>("TSeCustomItem"),     Entry<TSeSpeedContainer>("TSeSpeedContainer"),
      Entry<TSeSpeedDivider>("TSeSpeedDivider"), Entry<TSeCustomTabSheet>("TSeCustomTabSheet"),
      Entry<TSeBlending>("TSeBlending"),         Entry<TSeShadow>("TSeShadow"),
      Entry<TSeGravitation>("TSeGravitation"),   Entry<TSeDragging>("TSeDragging"),
      Entry<TSeFormOptions>("TSeFormOptions"),   Entry<TSePopupMenuOptions>("TSePopupMenuOptions"),
      Entry<TSeAnimation>("TSeAnimation"),
  };
  return classes;
}

}  // namespace

// Nested calls: only the first start-up acts and only the matching last
// shut-down frees; a shut-down too many changes nothing.
TEST(SkinStartup, CountedCallsMakeAndFreeTheModuleState) {
  ASSERT_EQ(se::GlobalMessageSettings(), nullptr);
  const int themeLoads = se::ThemeLibraryRefCount();

  InitializeSkinControls();
  // The default message settings, owned by the application.
  TSeCustomMessage* settings = se::GlobalMessageSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->Owner(), &Application());
  // The shared buffer, made empty, its limit the screen plus 500 each way.
  EXPECT_TRUE(se::SharedBufferMade());
  EXPECT_EQ(se::BufferLimit(), ScreenPlus500());
  se::UpdateSharedBuffer();
  EXPECT_EQ(QSize(se::SharedBuffer().Width(), se::SharedBuffer().Height()), ScreenPlus500());
  // The list box's mark and one load of the theme library.
  EXPECT_TRUE(se::TrueTypeGlyphLoaded());
  EXPECT_EQ(se::TrueTypeGlyph().Width(), 12);
  EXPECT_EQ(se::ThemeLibraryRefCount(), themeLoads + 1);
  EXPECT_FALSE(se::UseThemes());

  // A second start-up makes nothing new; its shut-down frees nothing.
  InitializeSkinControls();
  EXPECT_EQ(se::GlobalMessageSettings(), settings);
  EXPECT_EQ(se::ThemeLibraryRefCount(), themeLoads + 1);
  GetHookList();
  FinalizeSkinControls();
  EXPECT_EQ(se::GlobalMessageSettings(), settings);
  EXPECT_TRUE(se::SharedBufferMade());
  EXPECT_TRUE(se::TrueTypeGlyphLoaded());
  EXPECT_NE(FindHookList(), nullptr);

  // The last one frees it all, the theme library however often it was loaded.
  se::InitThemeLibrary();
  FinalizeSkinControls();
  EXPECT_EQ(se::GlobalMessageSettings(), nullptr);
  EXPECT_FALSE(se::SharedBufferMade());
  EXPECT_EQ(FindHookList(), nullptr);
  EXPECT_FALSE(se::TrueTypeGlyphLoaded());
  EXPECT_TRUE(se::TrueTypeGlyph().Empty());
  EXPECT_EQ(se::ThemeLibraryRefCount(), 0);

  // One shut-down too many: nothing acts (the mark loaded since stays).
  se::LoadTrueTypeGlyph();
  FinalizeSkinControls();
  EXPECT_TRUE(se::TrueTypeGlyphLoaded());
  se::FreeTrueTypeGlyph();
}

// Message settings a form made the global ones are the form's: the last
// shut-down leaves them to it.
TEST(SkinStartup, ShutDownFreesOnlyTheApplicationsMessageSettings) {
  std::unique_ptr<TForm> form(Create<TForm>(nullptr));
  InitializeSkinControls();
  ASSERT_NE(se::GlobalMessageSettings(), nullptr);
  auto* own = Create<TSeCustomMessage>(form.get());
  own->SetGlobal(true);  // the application's are freed for it
  EXPECT_EQ(se::GlobalMessageSettings(), own);
  FinalizeSkinControls();
  EXPECT_EQ(se::GlobalMessageSettings(), own);
  EXPECT_EQ(own->Owner(), form.get());
  delete own;
  EXPECT_EQ(se::GlobalMessageSettings(), nullptr);
}

// The start-up registers the classes a component image may name, and the
// registry makes each of them.
TEST(SkinStartup, RegistersTheStreamedClasses) {
  for (const Registered& r : RegisteredClasses()) UnRegisterClass(r.name);
  for (const Registered& r : RegisteredClasses()) ASSERT_EQ(GetClass(r.name), nullptr) << r.name;

  InitializeSkinControls();
  std::unique_ptr<TForm> owner(Create<TForm>(nullptr));
  for (const Registered& r : RegisteredClasses()) {
    const TPersistentClass* found = GetClass(r.name);
    ASSERT_NE(found, nullptr) << r.name;
    EXPECT_EQ(found->IsComponent(), r.component) << r.name;
    TPersistent* made = found->Create(owner.get());
    EXPECT_TRUE(r.is(made)) << r.name;
    if (r.component)
      EXPECT_EQ(dynamic_cast<TComponent*>(made)->Owner(), owner.get()) << r.name;
    else
      delete made;
  }
  // Shut-down leaves them registered: a later start-up finds them so.
  FinalizeSkinControls();
  EXPECT_NE(GetClass("TSeAnimation"), nullptr);
  // TSeFormOptions is its own class, not the popup menu's options.
  std::unique_ptr<TPersistent> formOptions(FindClass("TSeFormOptions").Create());
  EXPECT_NE(dynamic_cast<TSeFormOptions*>(formOptions.get()), nullptr);
}
