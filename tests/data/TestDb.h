#pragma once
// The host database of the widget tests, on the target the environment
// chooses, and an application object for them.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"
#include "support/TargetDatabase.h"

#include <QApplication>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>


inline QApplication& testApp()
{
    static int argc = 1;
    static char name[] = "tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

// Runs fn once a modal window is up (polling the event loop), then stops.
inline void whenModalShown(std::function<void()> fn)
{
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [t, fn] {
        if (!QApplication::activeModalWidget())
            return;
        t->stop();
        t->deleteLater();
        QApplication::setActiveWindow(QApplication::activeModalWidget());
        fn();
    });
    t->start(0);
}

// The host database of a test (master data only, session user ADMIN) on the
// target the environment chooses (see support/TargetDatabase.h).
class TestDb {
public:
    TestDb()
    {
        hostdb::DemoOptions o;
        o.days = 0;
        db_.make(o);
        hostdb::setSessionUser(db_.connection(), QStringLiteral("ADMIN"));
    }
    // The native handle to attach (sqlite3* or PGconn*).
    void* handle() const { return db_.handle(); }
    // The embedded file's handle; null on the server.
    sqlite3* file() const { return db_.file(); }
    db::Connection& conn() { return db_.connection(); }
    // The file's path or the server's address (a "SERVER NAME").
    const QString& path() const { return db_.where(); }
    QString dir() const { return db_.folder(); }
    bool onServer() const { return db_.server(); }

    void exec(const QString& sql, const std::vector<db::BoundParam>& p = {}) { db_.exec(sql, p); }
    void createTable(const QString& name, const QString& columns) { db_.createTable(name, columns); }
    void renameTable(const QString& name, const QString& newName) { db_.renameTable(name, newName); }
    // A row of the accounting inconsistencies (date as a day number).
    void inconsistencia(int empresa, double data, int chave, const QString& tipo, const QString& documento,
                        const QString& descricao)
    {
        exec(QStringLiteral("INSERT INTO ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO VALUES (:E, :D, :K, :T, :N, :X)"),
             {testdb::param(QStringLiteral("E"), empresa), testdb::dateParam(QStringLiteral("D"), data),
              testdb::param(QStringLiteral("K"), chave), testdb::param(QStringLiteral("T"), tipo),
              testdb::param(QStringLiteral("N"), documento), testdb::param(QStringLiteral("X"), descricao)});
    }
    QString scalar(const QString& sql, const std::vector<db::BoundParam>& p = {}) { return db_.text(sql, p); }
    QStringList column(const QString& sql, const std::vector<db::BoundParam>& p = {}) { return db_.column(sql, p); }
    // A company of its own (state SP), with an optional logo.
    void addCompany(int code, const QString& name, const QByteArray& logo = {})
    {
        if (db_.number(QStringLiteral("SELECT COUNT(*) FROM ZUVRA_MAT.ESTADO WHERE UF = 'SP'")) == 0)
            exec(QStringLiteral("INSERT INTO ZUVRA_MAT.ESTADO(UF, DESCRICAO, CODIGO_REGIAO_UF) "
                                "VALUES ('SP','SAO PAULO','35')"));
        const std::vector<db::BoundParam> p{
            testdb::param(QStringLiteral("C"), code), testdb::param(QStringLiteral("N"), name),
            db::BoundParam{QStringLiteral("L"), db::ParamType::Blob, logo.isEmpty() ? db::Value() : db::Value(logo)}};
        // A company of the demo keeps its key (rows refer to it): rewritten in place.
        if (db_.exec(QStringLiteral("UPDATE ZUVRA_FIS.EMPRESA SET RAZAO_SOCIAL = :N, UF = 'SP', LOGOTIPO = :L "
                                    "WHERE CODIGO_EMPRESA = :C"),
                     p) == 0)
            exec(QStringLiteral("INSERT INTO ZUVRA_FIS.EMPRESA(CODIGO_EMPRESA, RAZAO_SOCIAL, UF, LOGOTIPO) "
                                "VALUES (:C, :N, 'SP', :L)"),
                 p);
    }

private:
    testdb::TargetDatabase db_;
};
