/*
 * Builds the bytes that give a finished PDF its bookmarks, searching the file as text rather than
 * parsing it in full. outlineUpdate goes from the last trailer to the cross-reference table, the
 * catalog and the page tree, which turns page indexes into object numbers. It then links the
 * entries into a tree held in index vectors and writes a new catalog, the outline objects, a table
 * and a trailer. Offsets count from the start of pdf, so the result fits only when appended
 * directly to those same bytes. Whatever cannot be read ends in a WriteError through fail.
 */
#include "platform/files/PdfOutline.h"

#include "platform/files/AtomicFile.h"

#include <QRegularExpression>

namespace files {

namespace {

[[noreturn]] void fail(const QString& why) {
    throw WriteError(QStringLiteral("Não foi possível marcar o índice do PDF: %1").arg(why));
}

// The dictionary that starts at the first "<<" at or after from, with its
// nested dictionaries, brackets included.
QByteArray dictionaryAt(const QByteArray& pdf, qsizetype from) {
    const qsizetype start = pdf.indexOf("<<", from);
    if (start < 0)
        return {};
    int depth = 0;
    for (qsizetype i = start; i + 1 < pdf.size(); ++i) {
        // Both characters of a pair are consumed, so ">>>>" closes two levels. In "<< /A << /B 1
        // >> >>" the depth runs 1, 2, 1, 0.
        if (pdf[i] == '<' && pdf[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (pdf[i] == '>' && pdf[i + 1] == '>') {
            ++i;
            if (--depth == 0)
                return pdf.mid(start, i + 1 - start);
        }
    }
    // A dictionary that is never closed gives an empty array, which outlineUpdate reports as an
    // error for the trailer and the catalog.
    return {};
}

// Where each object starts, from the cross-reference table at offset xref
// (a file written at once has one table; an object listed twice keeps its
// first, newest, entry).
std::vector<qsizetype> objectOffsets(const QByteArray& pdf, qsizetype xref) {
    std::vector<qsizetype> offsets;
    if (xref < 0 || xref >= pdf.size() || !pdf.mid(xref, 4).startsWith("xref"))
        fail(QStringLiteral("tabela de referências ausente"));
    // With no line end left, indexOf gives -1 and at becomes 0, which ends the loop below.
    qsizetype at = pdf.indexOf('\n', xref) + 1;
    while (at > 0 && at < pdf.size() && !pdf.mid(at, 7).startsWith("trailer")) {
        const qsizetype eol = pdf.indexOf('\n', at);
        // A section opens with a line such as "0 15": the first object number and the number of
        // entries.
        const QList<QByteArray> head = pdf.mid(at, eol - at).trimmed().split(' ');
        bool ok1 = false, ok2 = false;
        const int firstObj = head.value(0).toInt(&ok1), count = head.value(1).toInt(&ok2);
        if (!ok1 || !ok2 || count < 0 || eol < 0)
            fail(QStringLiteral("tabela de referências ilegível"));
        at = eol + 1;
        // -1 marks an object without a usable entry. Free entries leave it in place, and
        // objectDictionary refuses it.
        if (offsets.size() < size_t(firstObj + count))
            offsets.resize(size_t(firstObj + count), -1);
        // Entries are 20 bytes wide: ten digits of offset, a space, five of generation, a space,
        // then the type letter at index 17.
        for (int i = 0; i < count; ++i, at += 20) {
            const QByteArray e = pdf.mid(at, 20);
            if (e.size() < 18)
                fail(QStringLiteral("tabela de referências truncada"));
            if (e[17] == 'n' && offsets[size_t(firstObj + i)] < 0)
                offsets[size_t(firstObj + i)] = e.left(10).toLongLong();
        }
    }
    return offsets;
}

// The dictionary of object n.
QByteArray objectDictionary(const QByteArray& pdf, const std::vector<qsizetype>& offsets, int n) {
    if (n < 0 || size_t(n) >= offsets.size() || offsets[size_t(n)] < 0)
        fail(QStringLiteral("objeto %1 ausente").arg(n));
    const qsizetype at = offsets[size_t(n)];
    const QByteArray head = QByteArray::number(n) + " 0 obj";
    // The object's own header must stand at the offset, so a table that does not fit the file
    // fails here instead of yielding some other dictionary.
    if (pdf.mid(at, head.size()) != head)
        fail(QStringLiteral("objeto %1 fora do lugar").arg(n));
    return dictionaryAt(pdf, at + head.size());
}

// The object number of "/Key n 0 R" in a dictionary; -1 when absent.
int reference(const QByteArray& dict, const char* key) {
    // Only generation 0 matches, and the white space demanded after the key keeps a longer key
    // with the same beginning out.
    const QRegularExpression re(QStringLiteral("/%1\\s+(\\d+)\\s+0\\s+R").arg(QLatin1String(key)));
    const auto m = re.match(QString::fromLatin1(dict));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The page objects in reading order, following the page tree.
void collectPages(const QByteArray& pdf, const std::vector<qsizetype>& offsets, int node, std::vector<int>& pages,
                  int depth = 0) {
    // A node that lists an ancestor among its kids would otherwise recurse without end.
    if (depth > 32)
        fail(QStringLiteral("árvore de páginas circular"));
    const QString dict = QString::fromLatin1(objectDictionary(pdf, offsets, node));
    if (!dict.contains(QLatin1String("/Kids"))) {
        pages.push_back(node);
        return;
    }
    const auto kids = QRegularExpression(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]")).match(dict);
    if (!kids.hasMatch())
        fail(QStringLiteral("lista de páginas ilegível"));
    static const QRegularExpression ref(QStringLiteral("(\\d+)\\s+0\\s+R"));
    // "[3 0 R 7 0 R]" visits all of node 3 before node 7, which keeps the pages in reading order.
    for (auto it = ref.globalMatch(kids.captured(1)); it.hasNext();)
        collectPages(pdf, offsets, it.next().captured(1).toInt(), pages, depth + 1);
}

// A text string as UTF-16 with its byte-order mark, in hexadecimal.
QByteArray textString(const QString& s) {
    // Hexadecimal spares escaping brackets and backslashes in a title: "Aé" becomes
    // <feff004100e9>.
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : s) {
        utf16 += char(c.unicode() >> 8);
        utf16 += char(c.unicode() & 0xff);
    }
    return '<' + utf16.toHex() + '>';
}

// Exactly 20 bytes, the width readers rely on to find an entry by its number: 1234 gives
// "0000001234 00000 n" and a two-byte line end.
QByteArray xrefEntry(qsizetype offset) { return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n\r\n"; }

}  // namespace

QByteArray outlineUpdate(const QByteArray& pdf, const std::vector<OutlineItem>& items) {
    if (items.empty())
        return {};
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer");
    if (sx < 0 || tr < 0 || tr > sx)
        fail(QStringLiteral("trailer ausente"));
    // Skips the nine letters of "startxref". The offset stays text because it is also copied into
    // the new trailer's /Prev.
    const QByteArray prev = pdf.mid(sx + 9).trimmed().split('\n').value(0).trimmed();
    const QByteArray trailer = dictionaryAt(pdf, tr);
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(QString::fromLatin1(trailer));
    const int root = reference(trailer, "Root");
    if (!size.hasMatch() || root < 0 || prev.isEmpty())
        fail(QStringLiteral("trailer ilegível"));
    const int info = reference(trailer, "Info");
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(QString::fromLatin1(trailer));

    const std::vector<qsizetype> offsets = objectOffsets(pdf, prev.toLongLong());
    QByteArray catalog = objectDictionary(pdf, offsets, root);
    const int pagesRoot = reference(catalog, "Pages");
    if (catalog.isEmpty() || pagesRoot < 0)
        fail(QStringLiteral("catálogo ilegível"));
    std::vector<int> pages;
    collectPages(pdf, offsets, pagesRoot, pages);

    // The tree: each entry's parent, previous sibling and children.
    const int n = int(items.size());
    // Object numbers run from 0 to /Size - 1, so /Size is the first free one. With /Size 20 and
    // three items, the outline root is 20, the items are 21 to 23 and the new /Size is 24.
    const int first = size.captured(1).toInt();  // the outline's root object
    auto obj = [&](int i) { return first + 1 + i; };
    std::vector<int> parent(size_t(n), -1), prevSib(size_t(n), -1), nextSib(size_t(n), -1), firstChild(size_t(n), -1),
        lastChild(size_t(n), -1), descendants(size_t(n), 0);
    int rootFirst = -1, rootLast = -1;
    std::vector<int> open;  // the last entry of each level so far
    for (int i = 0; i < n; ++i) {
        const OutlineItem& it = items[size_t(i)];
        if (it.page < 0 || it.page >= int(pages.size()))
            fail(QStringLiteral("\"%1\" abre a página %2 de %3").arg(it.title).arg(it.page + 1).arg(pages.size()));
        if (it.level < 0 || it.level > int(open.size()))
            fail(QStringLiteral("\"%1\" pula um nível").arg(it.title));
        // Cutting the list to the entry's level leaves just its ancestors, so back() is the
        // parent. For levels 0, 1, 1, 0 the parents are -1, 0, 0, -1.
        open.resize(size_t(it.level));
        const int p = it.level == 0 ? -1 : open.back();
        parent[size_t(i)] = p;
        // A reference, so that the assignment after the branch updates the parent's last child, or
        // the root's, in place.
        int& last = p < 0 ? rootLast : lastChild[size_t(p)];
        if (last >= 0) {
            nextSib[size_t(last)] = i;
            prevSib[size_t(i)] = last;
        } else {
            (p < 0 ? rootFirst : firstChild[size_t(p)]) = i;
        }
        last = i;
        // Every ancestor counts the entry, not just its parent: a positive /Count means an open
        // node and covers all entries visible below it.
        for (int a = p; a >= 0; a = parent[size_t(a)])
            ++descendants[size_t(a)];
        open.push_back(i);
    }

    // The line break keeps the first new object off the last line of the original file.
    QByteArray out = "\n";
    std::vector<std::pair<int, qsizetype>> written;
    auto start = [&](int number) {
        // Must run before the object's text is added, since the offset is taken from the current
        // length of out.
        written.emplace_back(number, pdf.size() + out.size());
        out += QByteArray::number(number) + " 0 obj\n";
    };
    auto ref = [](int number) { return QByteArray::number(number) + " 0 R"; };

    // The catalog again, now naming the outline and opening with it shown.
    QString entries = QString::fromLatin1(catalog.chopped(2));
    entries.remove(QRegularExpression(QStringLiteral("/(Outlines|PageMode)\\s+[^\\s/>]+(\\s+0\\s+R)?")));
    start(root);
    out += entries.toLatin1() + "/Outlines " + ref(first) + "\n/PageMode /UseOutlines\n>>\nendobj\n";
    start(first);
    out += "<<\n/Type /Outlines\n/First " + ref(obj(rootFirst)) + "\n/Last " + ref(obj(rootLast)) + "\n/Count " +
           QByteArray::number(n) + "\n>>\nendobj\n";
    for (int i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        start(obj(i));
        out += "<<\n/Title " + textString(items[k].title) + "\n/Parent " +
               ref(parent[k] < 0 ? first : obj(parent[k])) + "\n";
        if (prevSib[k] >= 0)
            out += "/Prev " + ref(obj(prevSib[k])) + "\n";
        if (nextSib[k] >= 0)
            out += "/Next " + ref(obj(nextSib[k])) + "\n";
        if (firstChild[k] >= 0)
            out += "/First " + ref(obj(firstChild[k])) + "\n/Last " + ref(obj(lastChild[k])) + "\n/Count " +
                   QByteArray::number(descendants[k]) + "\n";
        out += "/Dest [" + ref(pages[size_t(items[k].page)]) + " /Fit]\n>>\nendobj\n";
    }

    const qsizetype xref = pdf.size() + out.size();
    // The catalog keeps its old number and so needs a section of its own. It was started first,
    // which makes it written.front().
    out += "xref\n" + QByteArray::number(root) + " 1\n" + xrefEntry(written.front().second);
    out += QByteArray::number(first) + ' ' + QByteArray::number(n + 1) + '\n';
    // The other objects were started in ascending number without gaps, as a single section
    // requires; changing the order of the start calls would attach offsets to the wrong objects.
    for (size_t i = 1; i < written.size(); ++i)
        out += xrefEntry(written[i].second);
    out += "trailer\n<<\n/Size " + QByteArray::number(first + n + 1) + "\n/Root " + ref(root) + "\n";
    if (info >= 0)
        out += "/Info " + ref(info) + "\n";
    if (id.hasMatch())
        out += id.captured(0).toLatin1() + "\n";
    // /Prev leads readers to the old table for all objects not rewritten here.
    out += "/Prev " + prev + "\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace files
