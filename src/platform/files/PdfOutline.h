#pragma once
// The outline (bookmarks) of a PDF document: a tree of titled entries, each
// opening a page. The PDF writer we use draws pages only, so the outline is
// added to the finished file as an incremental update: the new objects, a
// new version of the catalog naming them, and a cross-reference section
// that points back to the original one. The original bytes stay unchanged.

#include <QByteArray>
#include <QString>

#include <vector>

namespace files {

// One entry, in reading order: level 0 is the top, an entry of level n + 1
// belongs to the nearest entry of level n before it.
struct OutlineItem {
    QString title;
    int page = 0;   // 0-based page the entry opens
    int level = 0;
};

// The bytes to append to pdf (a complete file with a classic cross-reference
// table, as QPdfWriter writes it) to give it the outline. Empty when items
// is empty. Throws WriteError when the file's structure cannot be read, an
// entry names a page the file does not have or skips a level.
QByteArray outlineUpdate(const QByteArray& pdf, const std::vector<OutlineItem>& items);

}  // namespace files
