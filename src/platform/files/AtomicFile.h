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

// A file could not be written; the message names the file and the cause.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The database files opened in this process. A protected path, and its
// companions "-wal", "-shm" and "-journal", are refused as output targets
// however they are spelled (relative path, symbolic or hard link), for the
// rest of the process's life.
void protect(const QString& databasePath);
// True when path is a protected database file or one of its companions.
bool isProtected(const QString& path);
// Throws WriteError when path may not be written (protected, empty name).
void checkTarget(const QString& path);

class AtomicFile {
public:
    // Creates the temporary file beside target (throws WriteError when the
    // target is refused or its folder cannot take a new file).
    explicit AtomicFile(const QString& target);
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
};

// Writes bytes as the whole new content of target.
void writeFile(const QString& target, const QByteArray& bytes);

// A check for commit(): the file is a complete PDF document.
void checkPdf(const QString& path);

// The command line's arguments after the program name. A file name must
// come through unchanged: an argument that is not valid UTF-8 would name
// another file once decoded, so it throws std::invalid_argument.
QStringList decodeArguments(int argc, char** argv);

}  // namespace files
