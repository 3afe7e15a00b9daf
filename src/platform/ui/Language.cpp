/*
 * Keeps screen texts in three languages and switches them at run time. A LanguageTable remembers
 * its targets with their texts, applies them at once and listens to the single LanguageDispatcher.
 * setActiveLanguage stores the number and emits languageChanged, on which the connected tables run
 * apply. Named strings are not pushed; they are looked up in the active language on request.
 */
#include "platform/ui/Language.h"

#include "platform/format/Messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace ui {

QString Tr::text(int language) const {
    if (language == 2 && !es.isEmpty())
        return es;
    if (language == 3 && !en.isEmpty())
        return en;
    return pt;
}

LanguageDispatcher& LanguageDispatcher::instance() {
    static LanguageDispatcher d;
    return d;
}

void LanguageDispatcher::setActiveLanguage(int language) {
    if (language < 1 || language > 3)
        language = 1;
    // The platform's own messages follow the interface language.
    msg::setLanguage(language);
    if (language == active_)
        return;
    // Stored before the signal, because apply reads it back through the dispatcher.
    active_ = language;
    emit languageChanged(language);
}

LanguageTable::LanguageTable(QObject* owner) : owner_(owner) {
    // The lambda holds a raw this and the table is no QObject, so the destructor must cut the
    // connection; the owner as context ends it sooner if it dies first.
    conn_ = QObject::connect(&LanguageDispatcher::instance(), &LanguageDispatcher::languageChanged,
                             owner ? owner : &LanguageDispatcher::instance(), [this](int) { apply(); });
}

LanguageTable::~LanguageTable() { QObject::disconnect(conn_); }

void LanguageTable::applyCaption(QObject* target, const QString& text) {
    // Buttons, group boxes, labels and menus are widgets too, so the general QWidget branch has to
    // come after them.
    if (auto* a = qobject_cast<QAction*>(target)) {
        a->setText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
        b->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(target)) {
        g->setTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(target)) {
        l->setText(text);
    } else if (auto* m = qobject_cast<QMenu*>(target)) {
        m->setTitle(text);
    } else if (auto* w = qobject_cast<QWidget*>(target)) {
        if (w->isWindow())
            w->setWindowTitle(text);
        else
            w->setProperty("caption", text);
    } else if (target) {
        target->setProperty("caption", text);
    }
}

void LanguageTable::applyHint(QObject* target, const QString& text) {
    if (auto* a = qobject_cast<QAction*>(target))
        a->setToolTip(text);
    else if (auto* w = qobject_cast<QWidget*>(target))
        w->setToolTip(text);
}

void LanguageTable::caption(QObject* target, const Tr& texts) {
    // Appended without a search: a target registered twice keeps both entries, and in apply the
    // later one wins.
    captions_.emplace_back(target, texts);
    applyCaption(target, LanguageDispatcher::instance().text(texts));
}

void LanguageTable::hint(QObject* target, const Tr& texts) {
    hints_.emplace_back(target, texts);
    applyHint(target, LanguageDispatcher::instance().text(texts));
}

void LanguageTable::string(const QString& key, const Tr& texts) { strings_[key] = texts; }

QString LanguageTable::string(const QString& key) const {
    auto it = strings_.find(key);
    return it == strings_.end() ? QString() : LanguageDispatcher::instance().text(it->second);
}

void LanguageTable::apply() {
    const auto& d = LanguageDispatcher::instance();
    // Targets are weak pointers, so entries of deleted objects are skipped.
    for (auto& [t, texts] : captions_)
        if (t)
            applyCaption(t, d.text(texts));
    for (auto& [t, texts] : hints_)
        if (t)
            applyHint(t, d.text(texts));
}

}  // namespace ui
