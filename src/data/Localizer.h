#pragma once
// Replacement texts for the standard widgets, loaded from the optional file
// "traducaodevexpress.ini" next to the host executable. Installed as a Qt
// translator above Qt's own translations, so it wins over them.
//
// File format (UTF-8, INI-like):
//
//   [Portuguese]
//   QPlatformTheme|&Yes=&Sim
//   QPlatformTheme|&No=&Não
//   QDateTimeEdit|...=...
//   [Spanish]
//   QPlatformTheme|&Yes=&Sí
//   [English]
//   ...
//
// Each entry is "<Qt context>|<original English text>=<text to show>". The
// section of the active language (1 Portuguese, 2 Spanish, 3 English) is used;
// lines starting with ';' or '#' are comments. "\n" in a text is a line break.

#include <QHash>
#include <QString>
#include <QTranslator>

#include <array>

class Localizer : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Loads a file; throws std::runtime_error when it exists but cannot be read.
    void loadFromFile(const QString& path);
    // 1 Portuguese, 2 Spanish, 3 English.
    void setLanguageIndex(int index);
    int languageIndex() const { return language_; }
    bool isActive() const { return active_; }
    void setActive(bool on) { active_ = on; }
    int entryCount(int language) const;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

private:
    std::array<QHash<QString, QString>, 3> texts_;  // key "context|source"
    int language_ = 1;
    bool active_ = false;
};
