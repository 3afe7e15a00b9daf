#pragma once
// Printing as a test drives it: a scripted printing environment (default
// printer, answers of the "Salvar como PDF" dialog) and the words of a PDF
// as pdftotext places them.

#include "framework/PrintOutput.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace printtest {

class ScriptedPrinting : public printout::Environment {
public:
    QString printer;                 // empty: no printer installed
    std::vector<QString> saveAnswers;  // consumed front to back; empty answer = cancel
    QStringList suggested;           // names the save dialog was opened with

    ScriptedPrinting() { printout::setEnvironment(this); }
    ~ScriptedPrinting() override { printout::setEnvironment(nullptr); }

    QString defaultPrinter() override { return printer; }
    QString askSaveFile(QWidget*, const QString& s) override {
        suggested << s;
        if (saveAnswers.empty())
            return {};
        QString a = saveAnswers.front();
        saveAnswers.erase(saveAnswers.begin());
        return a;
    }
};

// A word of a PDF page with its box in millimetres from the page's top-left.
struct Word {
    int page;
    double xMin, yMin, xMax, yMax;
    QString text;
};

inline std::vector<Word> pdfWords(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    std::vector<Word> out;
    int page = 0;
    static const QRegularExpression word(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double mm = 25.4 / 72.0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        QString t = m.captured(5);
        t.replace(QLatin1String("&amp;"), QLatin1String("&"))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""));
        out.push_back({page, m.captured(1).toDouble() * mm, m.captured(2).toDouble() * mm,
                       m.captured(3).toDouble() * mm, m.captured(4).toDouble() * mm, t});
    }
    return out;
}

inline int pdfPages(const std::vector<Word>& words) {
    int n = 0;
    for (const Word& w : words)
        n = std::max(n, w.page);
    return n;
}

}  // namespace printtest
