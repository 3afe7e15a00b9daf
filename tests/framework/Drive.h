#pragma once
// Driving the screens as a user would: title clicks, combo choices, the
// filter dialog's rows.

#include "framework/C_FiltroGlobal2.h"
#include "platform/ui/DataControls.h"

#include <QHeaderView>
#include <QToolButton>
#include "Input.h"

#include <gtest/gtest.h>

namespace fwtest {

inline void clickTitle(ui::DBGrid* g, int column) {
    QHeaderView* h = g->horizontalHeader();
    mouseClick(h->viewport(), QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
}

// A choice in a drop-down list, as the user's pick delivers it.
inline void choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    emit box->activated(i);
}

inline void typeInto(QWidget* w, const QString& text) {
    w->setFocus();
    mouseClick(w);
    keyClicks(w, text);
}

struct Criterio {
    QString conector, campo, operador, valor1, valor2;
};

// Adds the rows through the navigator and closes with "&OK" (or "&Cancela").
// With clear, the kept rows are deleted first.
inline void preencheFiltro(TF_FiltroGlobal2* d, const std::vector<Criterio>& rows, bool ok = true, bool clear = false) {
    while (clear && !d->Q_Criterio.isEmpty())
        mouseClick(d->DBNavigator1->button(ui::DBNavigator::Delete));
    // The navigator inserts before the current row: the last row goes in first.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const Criterio& c = *it;
        mouseClick(d->DBNavigator1->button(ui::DBNavigator::Insert));
        if (!c.conector.isEmpty())
            choose(d->DBComboBox3, c.conector);
        choose(d->DBComboBox1, c.campo);
        choose(d->DBComboBox2, c.operador);
        if (!c.valor1.isEmpty())
            typeInto(d->DBEdit1, c.valor1);
        if (!c.valor2.isEmpty())
            typeInto(d->DBEdit2, c.valor2);
    }
    mouseClick(ok ? d->B_OK : d->B_Cancela);
}

}  // namespace fwtest
