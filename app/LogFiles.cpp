#include "app/LogFiles.h"

#include <QFileInfo>

#include "app/FormPlacing.h"
#include "app/Unit1Views.h"
#include "platform/core/StringList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/InputTrace.h"
#include "platform/gui/RichEdit.h"

TSaveDialog* CreateLogSaveDialog(TComponent* owner) {
  auto* dialog = Create<TSaveDialog>(owner);
  dialog->Filter = "Rich Text File (*.rtf)|*.rtf|TXT File (*.txt)|*.txt";
  dialog->DefaultExt = "rtf";
  dialog->OnTypeChange = [dialog](TComponent*) {
    dialog->DefaultExt = dialog->FilterIndex == 2 ? "txt" : "rtf";
  };
  return dialog;
}

void SaveLog(TRichEdit* log, TSaveDialog* dialog) {
  if (!dialog->Execute()) return;
  const QString name = dialog->FileName;
  if (QFileInfo(name).suffix().toLower() == "txt") {
    TStringList list;
    for (int i = 0; i < log->Lines()->Count(); ++i) list.Add(log->Lines()->Strings(i).toStdString());
    list.SaveToFile(name.toStdString());
  } else {
    log->Lines()->SaveToFile(name);
  }
}

void PrintLog(TRichEdit* log, TPrinterSetupDialog* setup, TPrintDialog* print) {
  if (!setup->Execute()) return;
  if (!print->Execute()) return;
  log->Print("");
}

void AddColouredLine(TRichEdit* log, const QString& text, unsigned colour) {
  // An error said: the journeys' waits for what it prevents stop at it.
  if (colour == clLogRed) InputTraceNote("said in red: " + text);
  log->SetSelStart(static_cast<int>(log->Text().size()));
  log->SelAttributes()->SetColor(static_cast<TColor>(colour));
  log->Lines()->Add(text);
}

void BeginRunLog(TRichEdit* log, bool keep_earlier) {
  if (!keep_earlier) {
    log->Clear();
    return;
  }
  AddColouredLine(log, "", clLogWhite);
  AddColouredLine(
      log,
      ">>> " + LogTimeText() + " A backup task starts here: the lines above are those of the run before it.",
      clLogNavy);
}
