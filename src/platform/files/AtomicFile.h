#pragma once
// Whole-or-absent file output. A new version of a file is written under a
// temporary name in the target's own folder, flushed to disk, checked and
// renamed over the target: a failed or interrupted write leaves the previous
// file as it was, and the error says why. Files of an open database are never
// written over.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace files {

// A file could not be read or written; the message names the file and the cause.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};
class WriteError : public FileError {
public:
    using FileError::FileError;
};
class ReadError : public FileError {
public:
    using FileError::FileError;
};

// The database files opened in this process. A protected path, and its
// companions "-wal", "-shm" and "-journal", are never opened by anything but
// the database library, however they are spelled (relative path, symbolic
// or hard link), for the rest of the process's life: closing any descriptor
// of a file drops every POSIX lock the process holds on it, and with the
// locks gone another process may fold the journal into the database and
// delete it under the running program.
void protect(const QString& databasePath);
// True when path is a protected database file or one of its companions.
// Decided from names and stat() alone: no file is opened.
bool isProtected(const QString& path);
// The guard of every read of a file the user names (a dialog's choice, a
// document to load): throws ReadError when path is protected.
void checkSource(const QString& path);
// The guard of every write: throws WriteError when path may not be written
// (protected, empty name, another program's SQLite database or one of its
// journals by their header, a file another process holds a lock on).
void checkTarget(const QString& path);
// The whole content of a file the user names, through checkSource().
QByteArray readFile(const QString& path);

// A database under construction is written under a hidden temporary name
// that its builder keeps locked (flock) while it works. Removes the
// temporaries in folder whose builder is gone (killed half way), with their
// journals; never one that a live builder holds.
void removeAbandonedBuilds(const QString& folder);

class AtomicFile {
public:
    // How the temporary is named and held. Build: a database built under
    // the temporary name, kept locked while this object lives, so that
    // removeAbandonedBuilds() tells a live build from a killed one.
    enum class Temporary { Output, Build };
    // Creates the temporary file beside target (throws WriteError when the
    // target is refused or its folder cannot take a new file).
    explicit AtomicFile(const QString& target, Temporary kind = Temporary::Output);
    // Drops the temporary file unless commit() succeeded.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const QString& target() const { return target_; }
    // The temporary file, open for writing. A writer that needs a path (a
    // database library) may close it and reopen tempPath() itself.
    QFile& file() { return *file_; }
    QString tempPath() const;

    // Flushes and syncs what was written, fails on any write error, runs the
    // optional check on the complete temporary file, then renames it over
    // the target (or, with replace false, only when no target exists yet).
    using Check = std::function<void(const QString& tempPath)>;
    void commit(const Check& check = {}, bool replace = true);

private:
    [[noreturn]] void fail(const QString& cause);
    QString target_;
    QString temp_;
    std::unique_ptr<QFile> file_;
    bool direct_ = false;     // a device or pipe: written in place, nothing to rename
    bool committed_ = false;
    bool held_ = false;       // the temporary is registered as a live build
    QString heldName_;
};

// Writes bytes as the whole new content of target.
void writeFile(const QString& target, const QByteArray& bytes);

// A check for commit(): the file is a complete PDF document.
void checkPdf(const QString& path);

// The command line's arguments after the program name. A file name must
// come through unchanged: an argument that is not valid UTF-8 would name
// another file once decoded, so it throws std::invalid_argument.
QStringList decodeArguments(int argc, char** argv);

// Writes to the standard output, keeping the cause of the first failure
// for finishOutput().
void writeOut(const QByteArray& bytes);

// A command-line tool's last step: flushes the standard output and checks
// that everything written to it arrived (a full disk, a closed pipe). On a
// failure prints "PROGRAM: the output could not be written: CAUSE" on stderr
// and returns 1; otherwise returns status unchanged.
int finishOutput(const char* program, int status);

}  // namespace files
