/*
 * Gives each test a fresh database and a known starting state, so that one test's changes cannot
 * reach the next. SetUp creates the application, fills the database, sets the session user, and
 * then installs the scripted dialogs and the exception hook, both of which point into the fixture.
 * TearDown removes those two first and closes the connections after them. Tests change permissions
 * or data through the fixture's helpers, answer modal windows with whenModal, and read results
 * back as string lists.
 */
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

#include "support/TargetDatabase.h"

#include <gtest/gtest.h>

#include <functional>

// Must be in the global namespace, where QString is declared, for GoogleTest to find it when it
// prints a failed comparison.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << "{";
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << "\"";
    *os << "}";
}

namespace fwtest {

// Builds the application on the first call and returns the same one afterwards. It is not deleted,
// and argc and argv are static because QApplication keeps referring to them for its whole life.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "test_framework";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        // Qt reads the platform when the application is constructed, so this must come first;
        // offscreen lets the tests run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

inline double day(int y, int m, int d) { return fmt::encodeDate(y, m, d); }

// Runs fn on the next modal window that opens (polling the event loop).
inline void whenModal(std::function<void(QWidget*)> fn, QWidget* notThis = nullptr) {
    // Allocated on the heap because it must outlive this call: the window usually opens later,
    // when the caller enters a modal loop. It deletes itself on both ways out.
    auto* t = new QTimer;
    t->setInterval(5);
    auto tries = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, [t, fn, tries, notThis] {
        QWidget* w = QApplication::activeModalWidget();
        // Pass the window already open as notThis to wait for one opened on top of it; otherwise
        // fn would get the first window again.
        if (w && w != notThis && w->isVisible()) {
            // Stopped before fn runs, since fn may enter an event loop of its own, and another
            // tick there would call it a second time.
            t->stop();
            t->deleteLater();
            fn(w);
        } else if (++*tries > 400) {
            // Gives up after about two seconds, 400 ticks of 5 ms, without calling fn or failing
            // the test. A caller that depends on fn must check that it ran.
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
        banco.make(o);
        // The queries find this connection by its alias; Itens in Screens.h asks for the same
        // name.
        database.setAliasName(QStringLiteral("Data_Base"));
        database.attach(banco.handle());
        exec(QStringLiteral("INSERT INTO ZUVRA.USUARIO(USUARIO, NOME, ATIVO) VALUES ('TESTE', 'Teste', 1)"));
        exec(QStringLiteral("INSERT INTO ZUVRA.PERMISSAO_USUARIO(USUARIO, PROGRAMA, NO_INSERT, NO_UPDATE, "
                            "NO_DELETE) VALUES ('TESTE', 3287, 0, 0, 0)"));
        hostdb::setSessionUser(banco.connection(), QStringLiteral("TESTE"));
        // The constraints let a test provoke database errors: a repeated ID, a missing NOME or a
        // negative VALOR is refused.
        createTable(QStringLiteral("ZUVRA_PEC.FW_ITEM"),
                    QStringLiteral(R"(("ID" NUMBER NOT NULL PRIMARY KEY, "NOME" VARCHAR2(30) NOT NULL, "DATA" DATE, )"
                                   R"("VALOR" NUMBER CHECK ("VALOR" >= 0)))"));
        const char* nomes[] = {"ALFA", "BETA", "GAMA", "DELTA"};
        // NaN marks the row without a date; it is bound as a null parameter below.
        const double datas[] = {day(2024, 3, 1), day(2024, 3, 5), day(2024, 3, 9), std::nan("")};
        // Chosen so that sorting shows: by ID the rows end GAMA, DELTA, by NOME they end DELTA,
        // GAMA, and by VALOR they run GAMA, ALFA, DELTA, BETA.
        const int valores[] = {10, 20, 5, 15};
        for (int i = 0; i < 4; ++i)
            exec(QStringLiteral("INSERT INTO ZUVRA_PEC.FW_ITEM VALUES (:I, :N, :D, :V)"),
                 {testdb::param(QStringLiteral("I"), i + 1), testdb::param(QStringLiteral("N"), QString::fromLatin1(nomes[i])),
                  std::isnan(datas[i]) ? db::BoundParam{QStringLiteral("D"), db::ParamType::DateTime, {}}
                                       : testdb::dateParam(QStringLiteral("D"), datas[i]),
                  testdb::param(QStringLiteral("V"), valores[i])});
        ui::setDialogService(&dialogs);
        ui::Application::instance().setExceptionHook([this](std::exception_ptr e) {
            errors << ui::exceptionMessage(e);
        });
    }
    void TearDown() override {
        ui::setDialogService(nullptr);
        ui::Application::instance().setExceptionHook(nullptr);
        // The connection closes before the database that lent it its handle.
        database.close();
        banco.close();
    }
    // Statements of the fixture, through the test's own session (Oracle SQL).
    void exec(const QString& sql, const std::vector<db::BoundParam>& p = {}) {
        // Adds the statement to the message, so a failing insert in SetUp can be told from the
        // others.
        try {
            banco.exec(sql, p);
        } catch (const std::exception& e) {
            throw std::runtime_error(("fixture: " + QString::fromUtf8(e.what()) + " in " + sql).toStdString());
        }
    }
    // A table of the test's own: columns as the embedded file declares them.
    void createTable(const QString& name, const QString& columns) {
        banco.createTable(name, columns);
    }
    // Rewrites the flags of the user created in SetUp: permissions(1, 0, 0) sets NO_INSERT and
    // clears the other two.
    void permissions(int noInsert, int noUpdate, int noDelete) {
        exec(QStringLiteral("UPDATE ZUVRA.PERMISSAO_USUARIO SET NO_INSERT = %1, NO_UPDATE = %2, "
                            "NO_DELETE = %3 WHERE USUARIO = 'TESTE'")
                 .arg(noInsert)
                 .arg(noUpdate)
                 .arg(noDelete));
    }
    QStringList names(const QString& sql) { return banco.column(sql); }
    QStringList dialogTexts() const {
        QStringList out;
        for (const auto& c : dialogs.calls)
            out << c.text;
        return out;
    }

    QTemporaryDir dir;
    testdb::TargetDatabase banco;
    db::Database database;
    ui::ScriptedDialogs dialogs;
    QStringList errors;
};

// Values of a field over the rows of a dataset, in order.
inline QStringList column(db::Dataset& ds, const QString& field) {
    QStringList out;
    // The loop moves the dataset's cursor, so the current row is remembered and restored. An empty
    // dataset has no row to return to, hence the test for a positive number.
    const int keep = ds.recNo();
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(field).asString();
    if (keep > 0)
        ds.setRecNo(keep);
    return out;
}

}  // namespace fwtest
