#pragma once
// The burn windows' log kept by the user: Save writes it as rich text, or
// as plain text when the name ends in ".txt"; Print sends it to the printer
// chosen in the printer dialogs. The data burn dialog and the audio burning
// window share these, so their buttons and their logs act alike.

class QString;
class TComponent;
class TPrintDialog;
class TPrinterSetupDialog;
class TRichEdit;
class TSaveDialog;

// A save dialog for a log: rich text first, plain text second, the default
// extension following the chosen type.
TSaveDialog* CreateLogSaveDialog(TComponent* owner);
// Asks for a file and saves the log there; nothing when the user cancels.
void SaveLog(TRichEdit* log, TSaveDialog* dialog);
// Asks for the printer, then for the print settings, and prints the log.
void PrintLog(TRichEdit* log, TPrinterSetupDialog* setup, TPrintDialog* print);
// Adds a line in `colour` at the log's end.
void AddColouredLine(TRichEdit* log, const QString& text, unsigned colour);
// Opens the log of a new run: emptied, or, with `keep_earlier` (the window
// still shows a finished run that nobody may have read yet, and a backup
// task runs in it now), that run's lines kept above a line that parts them.
void BeginRunLog(TRichEdit* log, bool keep_earlier);
