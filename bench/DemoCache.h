#pragma once
// Demo databases for the benchmarks, kept between runs in one cache folder
// (built once: about a minute for ten years) and rebuilt when the schema
// changes. Each comes back open, with the session user and company 1 set.

#include "hostdb/Packages.h"
#include "hostdb/Schema.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace bench {

inline sqlite3* abreDemo(int dias, const QDate& fim, QString* caminho = nullptr, double cabecasPorDia = 1000) {
    const QString pasta = QDir::temp().filePath(QStringLiteral("ba_bench_bulletin"));
    QDir().mkpath(pasta);
    const QString sufixo = cabecasPorDia == 1000 ? QString() : QStringLiteral("-%1head").arg(cabecasPorDia, 0, 'f', 0);
    const QString path =
        QDir(pasta).filePath(QStringLiteral("demo-%1-%2%3.db").arg(dias).arg(fim.toString(Qt::ISODate), sufixo));
    hostdb::registerAll();
    if (QFileInfo::exists(path)) {
        sqlite3* t = nullptr;
        sqlite3_open(path.toUtf8().constData(), &t);
        const bool ok = hostdb::schemaVersion(t) == hostdb::kSchemaVersion;
        sqlite3_close(t);
        if (!ok)
            QFile::remove(path);
    }
    if (!QFileInfo::exists(path)) {
        hostdb::DemoOptions o;
        o.days = dias;
        o.endDate = fim;
        o.headPerDay = cabecasPorDia;
        QElapsedTimer t;
        t.start();
        hostdb::create(path, o);
        std::fprintf(stderr, "demo database of %d days built in %.1f s\n", dias, t.elapsed() / 1000.0);
    }
    sqlite3* h = hostdb::open(path);
    hostdb::setSessionUser(h, QStringLiteral("ADMIN"));
    hostdb::setCurrentCompany(h, 1);
    if (caminho)
        *caminho = path;
    return h;
}

}  // namespace bench
