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

// Empty when the user cancels.
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter);

}  // namespace files
