#pragma once
// A host database in a temporary file, opened as the host would open it, and
// an application object for the widget tests.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"

#include <sqlite3.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

#include <stdexcept>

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

class TestDb {
public:
    TestDb()
    {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary directory");
        path_ = dir_.filePath(QStringLiteral("host.db"));
        hostdb::DemoOptions o;
        o.days = 0;
        hostdb::create(path_, o);
        h_ = hostdb::open(path_);
        hostdb::setSessionUser(h_, QStringLiteral("ADMIN"));
    }
    ~TestDb() { sqlite3_close(h_); }
    sqlite3* handle() const { return h_; }
    const QString& path() const { return path_; }
    QString dir() const { return dir_.path(); }

    void exec(const QString& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(h_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string m = err ? err : "error";
            sqlite3_free(err);
            throw std::runtime_error(m + " in " + sql.toStdString());
        }
    }
    QString scalar(const QString& sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(h_));
        QString r;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return r;
    }
    // A company of its own (state SP), with an optional logo.
    void addCompany(int code, const QString& name, const QByteArray& logo = {})
    {
        exec(QStringLiteral("INSERT OR IGNORE INTO \"ZUVRA_MAT.ESTADO\"(\"UF\",\"DESCRICAO\",\"CODIGO_REGIAO_UF\") "
                            "VALUES ('SP','SAO PAULO','35')"));
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h_,
                           "INSERT OR REPLACE INTO \"ZUVRA_FIS.EMPRESA\"(\"CODIGO_EMPRESA\",\"RAZAO_SOCIAL\",\"UF\",\"LOGOTIPO\") "
                           "VALUES (?,?,'SP',?)",
                           -1, &st, nullptr);
        sqlite3_bind_int(st, 1, code);
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st, 2, n.constData(), n.size(), SQLITE_TRANSIENT);
        if (logo.isEmpty())
            sqlite3_bind_null(st, 3);
        else
            sqlite3_bind_blob(st, 3, logo.constData(), logo.size(), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h_));
    }

private:
    QTemporaryDir dir_;
    QString path_;
    sqlite3* h_ = nullptr;
};
