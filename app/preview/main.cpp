// gui-preview: shows a named window and saves a PNG of it. Every library
// registers its windows here; scripts/screenshot runs this under Xvfb.

#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/AppPreviews.h"
#include "app/ModuleInit.h"
#include "effects/QRXPreviews.h"
#include "platform/gui/Application.h"
#include "platform/gui/GuiPreviews.h"
#include "platform/gui/Preview.h"
#include "skin/se_previews.h"
#include "skin/se_skingallery.h"

int main(int argc, char** argv) {
  // The usage is printed without a display; anything else needs one.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kPreviewUsage, stdout);
      return 0;
    }
  }
  QApplication qt(argc, argv);
  TApplication application;
  InitializeModules();
  RegisterGuiPreviewWindows();
  RegisterEffectsPreviewWindows();
  RegisterSkinPreviewWindows();
  RegisterSkinGalleryPreviews();
  RegisterAppPreviewWindows();
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();
  return RunPreview(arguments);
}
