#pragma once
// File dialogs that never open the files they list. A dialog that guesses a
// file's type from its contents opens and closes every file of the folder,
// the open database and its journals included; closing any descriptor of a
// file drops every POSIX lock the process holds on it, and with the locks
// gone another process may fold the journal into the database and delete it
// under the running program. These dialogs are the toolkit's own (never the
// desktop's, which probes contents) and learn a type from the name alone.

#include <QString>

class QWidget;

namespace files {

// Empty when the user cancels. The save dialog adds the suffix of the
// filter's first pattern to a name typed without one, and asks before
// replacing a file under that final name.
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter);

// Saving a document as PDF. The file offered for a title: the title made a
// file name (characters no file system takes become "-"), in the folder a
// PDF was last saved to in this session (at first the documents folder).
QString suggestedPdfPath(const QString& title);
// The file the user chose, with ".pdf" added when its name has no dot (as
// the save dialog adds it, so that nothing is written but the file it asked
// about).
QString withPdfSuffix(const QString& file);
// A PDF was written to file: its folder is the one offered next time.
void rememberPdfFolder(const QString& file);
// What the user is told once the PDF is written: "PDF salvo em "...".".
QString pdfSavedMessage(const QString& file);

}  // namespace files
