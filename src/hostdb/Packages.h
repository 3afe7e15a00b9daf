#pragma once
// Host routines of the embedded database, registered in db::Catalog: the
// packages ZUVRA.PKG_ZUVRA, zuvra.pkg_erro, ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL,
// ZUVRA_PEC.PKG_BOLETIM_ABATE, the functions and procedures of ZUVRA, and the
// role check of "SET ROLE ZUVRA_USER IDENTIFIED BY ...".

#include "platform/db/Driver.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace hostdb {

// Registers every routine and the six schemas. Idempotent.
void registerAll();

// Program number whose permissions the permission functions read when the
// caller names none (the bulletin program).
constexpr int kProgramaBoletim = 3287;

// ---- what the host application says about its session --------------------
// Each takes the connection the host opened (either target) or, for the
// embedded file, its native handle.

// Which user the session is (session key "USER", upper case). Permission and
// company-grant functions answer for this user; with no user set they forbid
// everything.
void setSessionUser(db::Connection& c, const QString& user);
void setSessionUser(sqlite3* h, const QString& user);
// Makes a company current for the session (as ZUVRA.PKG_ZUVRA.SET_EMPRESA).
void setCurrentCompany(db::Connection& c, double codigoEmpresa);
void setCurrentCompany(sqlite3* h, double codigoEmpresa);
// Leaves parameters for the module in ZUVRA.ZUVRA_SESSION (in place of what
// the session held there): one row per
// name=value, name prefixed by "*BDE*", ordered by n_value as given.
void writeSessionParameters(db::Connection& c, const QList<QPair<QString, QString>>& params);
void writeSessionParameters(sqlite3* h, const QList<QPair<QString, QString>>& params);

// ---- routines, callable natively (tests, benchmarks) -----------------------
// They run on the session's connection, inside its transaction.

// Error text for a plant user (zuvra.pkg_erro.mensagem_erro).
QString mensagemErro(db::Connection& c, const QString& raw);
QString mensagemErro(sqlite3* h, const QString& raw);

// ZUVRA_PEC.PKG_BOLETIM_ABATE.
void gerarBoletimAbate(db::Session& s, double data, double empresa, double agrupado, const QString& tipoAbate);
void relatorioBoletimAbate(db::Session& s, double idBoletim, double data, double empresa, double grupoEspecie,
                           double agrupado, const QString& tipoAbate);
void relatorioDemonstIcms(db::Session& s, double idBoletim, double data, double empresa, double grupoEspecie,
                          const QString& uf, double agrupado, const QString& tipoAbate);
// Removes the accounting postings of a bulletin (with its deletion).
void excluirLancamentos(db::Session& s, double idBoletim);
// Carried balance of the bulletin of company, year, number, kind and species
// group (group may be null: then the other four must identify one bulletin,
// else ORA-20005). Null when there is no such bulletin.
db::Value saldoProximoBoletim(db::Connection& c, const db::Value& empresa, const db::Value& ano,
                              const db::Value& numero, const db::Value& tipoAbate,
                              const db::Value& grupoEspecie = {});

// Next value of a sequence ("ZUVRA_PEC.SQ_BOLETIM_ABATE"); ORA-02289 when
// there is no such sequence.
double nextVal(db::Connection& c, const QString& sequence);

// Role password check (hash compare); roleExists tells ORA-01924 from ORA-01979.
bool checkRolePassword(db::Connection& c, const QString& role, const QString& password, bool* roleExists);

}  // namespace hostdb
