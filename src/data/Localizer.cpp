/*
 * Parses the replacement texts into one hash per language and answers Qt's lookups from the hash
 * of the active language. Loading fills the hashes but switches nothing on: until setActive(true),
 * translate gives a null string and isEmpty gives true, which makes Qt go on to its other
 * translators.
 */
#include "data/Localizer.h"

#include "platform/files/AtomicFile.h"

#include <QFile>

#include <stdexcept>

void Localizer::loadFromFile(const QString& path)
{
    QString all;
    try {
        all = QString::fromUtf8(files::readFile(path));  // never a file of the open database
    } catch (const files::FileError& e) {
        throw std::runtime_error(QStringLiteral("Não foi possível ler %1: %2").arg(path, e.message()).toStdString());
    }
    // Cleared only once the read has succeeded, so a failed load keeps the earlier texts.
    for (auto& t : texts_)
        t.clear();
    int section = -1;
    for (QString line : all.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed().toLower();
            // An unknown header gives -1, which drops its entries until the next known header.
            section = name == QLatin1String("portuguese") ? 0
                    : name == QLatin1String("spanish")    ? 1
                    : name == QLatin1String("english")    ? 2
                                                          : -1;
            continue;
        }
        const int bar = line.indexOf(QLatin1Char('|'));
        const int eq = line.indexOf(QLatin1Char('='), bar + 1);
        // For "QPlatformTheme|&Yes=&Sim", bar is 14 and eq 19: the key is "QPlatformTheme|&Yes",
        // the text "&Sim". An empty context (bar 0) is dropped.
        if (section < 0 || bar <= 0 || eq < 0)
            continue;
        QString text = line.mid(eq + 1);
        text.replace(QLatin1String("\\n"), QLatin1String("\n"));
        texts_[section].insert(line.left(eq), text);
    }
}

void Localizer::setLanguageIndex(int index)
{
    language_ = (index >= 1 && index <= 3) ? index : 1;
}

int Localizer::entryCount(int language) const
{
    return (language >= 1 && language <= 3) ? int(texts_[language - 1].size()) : 0;
}

QString Localizer::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!active_ || !context || !sourceText)
        return QString();
    const auto& t = texts_[language_ - 1];
    return t.value(QString::fromUtf8(context) + QLatin1Char('|') + QString::fromUtf8(sourceText));
}

bool Localizer::isEmpty() const
{
    return !active_ || texts_[language_ - 1].isEmpty();
}
