#pragma once
// Language dispatcher: 1 Portuguese, 2 Spanish, 3 English. Screens register
// their texts per language; when the active language changes, every
// registered screen re-applies its texts.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace ui {

// Three variants of one text; an empty variant falls back to Portuguese.
struct Tr {
    QString pt, es, en;
    Tr() = default;
    Tr(const QString& p) : pt(p) {}
    Tr(const QString& p, const QString& s, const QString& e) : pt(p), es(s), en(e) {}
    QString text(int language) const;
};

class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    static LanguageDispatcher& instance();  // siLangDispatcher_Main
    int activeLanguage() const { return active_; }
    // Out-of-range values fall back to 1.
    void setActiveLanguage(int language);
    QString text(const Tr& t) const { return t.text(active_); }

signals:
    void languageChanged(int language);

private:
    LanguageDispatcher() = default;
    int active_ = 1;
};

// A screen's language component: named texts (IDS_0, ...) plus the captions of
// its widgets; applies them at registration and on every language change.
class LanguageTable {
public:
    explicit LanguageTable(QObject* owner);
    ~LanguageTable();
    LanguageTable(const LanguageTable&) = delete;
    LanguageTable& operator=(const LanguageTable&) = delete;
    // Caption of a widget, action or button (setText / setTitle / setWindowTitle).
    void caption(QObject* target, const Tr& texts);
    void hint(QObject* target, const Tr& texts);
    void string(const QString& key, const Tr& texts);
    QString string(const QString& key) const;
    void apply();

private:
    static void applyCaption(QObject* target, const QString& text);
    static void applyHint(QObject* target, const QString& text);
    QObject* owner_;
    QMetaObject::Connection conn_;
    std::vector<std::pair<QPointer<QObject>, Tr>> captions_, hints_;
    std::map<QString, Tr> strings_;
};

}  // namespace ui
