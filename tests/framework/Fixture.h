#pragma once
// Shared fixture of the template tests: an application object, a host
// database file in a temporary folder (schema only) attached as "Data_Base",
// a user with a permission row, a small item table, and scripted dialogs.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "platform/db/Dataset.h"
#include "platform/format/Format.h"
#include "platform/ui/Application.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include "Input.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << "\"";
    *os << "}";
}

namespace fwtest {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_framework";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

inline void exec(sqlite3* h, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString m = QString::fromUtf8(err ? err : "?");
        sqlite3_free(err);
        throw std::runtime_error(("fixture: " + m + " in " + sql).toStdString());
    }
}

inline double day(int y, int m, int d) { return fmt::encodeDate(y, m, d); }

// Runs fn on the next modal window that opens (polling the event loop).
inline void whenModal(std::function<void(QWidget*)> fn, QWidget* notThis = nullptr) {
    auto* t = new QTimer;
    t->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, fn, tries, notThis] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != notThis && w->isVisible()) {
            t->stop();
            t->deleteLater();
            fn(w);
        } else if (++*tries > 400) {
            t->stop();
            t->deleteLater();
        }
    });
    t->start();
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        ASSERT_TRUE(dir.isValid());
        hostdb::DemoOptions o;
        o.days = 0;
        const QString path = dir.filePath(QStringLiteral("fw.db"));
        hostdb::create(path, o);
        h = hostdb::open(path);
        hostdb::registerAll();
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(h);
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA.USUARIO\"(USUARIO, NOME, ATIVO) VALUES ('TESTE', 'Teste', 1)"));
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA.PERMISSAO_USUARIO\"(USUARIO, PROGRAMA, NO_INSERT, NO_UPDATE, "
                               "NO_DELETE) VALUES ('TESTE', 3287, 0, 0, 0)"));
        hostdb::setSessionUser(h, QStringLiteral("TESTE"));
        exec(h, QStringLiteral("CREATE TABLE \"ZUVRA_PEC.FW_ITEM\" (ID NUMBER NOT NULL PRIMARY KEY, "
                               "NOME VARCHAR2(30) NOT NULL, DATA DATE, VALOR NUMBER CHECK (VALOR >= 0))"));
        exec(h, QStringLiteral("INSERT INTO \"ZUVRA_PEC.FW_ITEM\" VALUES (1, 'ALFA', %1, 10), (2, 'BETA', %2, 20), "
                               "(3, 'GAMA', %3, 5), (4, 'DELTA', NULL, 15)")
                    .arg(day(2024, 3, 1))
                    .arg(day(2024, 3, 5))
                    .arg(day(2024, 3, 9)));
        ui::setDialogService(&dialogs);
        ui::Application::instance().setExceptionHook([this](std::exception_ptr e) {
            errors << ui::exceptionMessage(e);
        });
    }
    void TearDown() override {
        ui::setDialogService(nullptr);
        ui::Application::instance().setExceptionHook(nullptr);
        database.close();
        sqlite3_close(h);
    }
    void permissions(int noInsert, int noUpdate, int noDelete) {
        exec(h, QStringLiteral("UPDATE \"ZUVRA.PERMISSAO_USUARIO\" SET NO_INSERT = %1, NO_UPDATE = %2, "
                               "NO_DELETE = %3 WHERE USUARIO = 'TESTE'")
                    .arg(noInsert)
                    .arg(noUpdate)
                    .arg(noDelete));
    }
    QStringList names(const QString& sql) {
        QStringList out;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    QStringList dialogTexts() const {
        QStringList out;
        for (const auto& c : dialogs.calls)
            out << c.text;
        return out;
    }

    QTemporaryDir dir;
    sqlite3* h = nullptr;
    db::Database database;
    ui::ScriptedDialogs dialogs;
    QStringList errors;
};

// Values of a field over the rows of a dataset, in order.
inline QStringList column(db::Dataset& ds, const QString& field) {
    QStringList out;
    const int keep = ds.recNo();
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(field).asString();
    if (keep > 0)
        ds.setRecNo(keep);
    return out;
}

}  // namespace fwtest
