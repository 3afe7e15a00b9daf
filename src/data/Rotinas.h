#pragma once
// Module-wide database routines shared by the screens. Each routine that reads
// the database creates its own query on the alias "Data_Base", uses it once and
// frees it; none keeps state between calls.

#include "platform/db/Dataset.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

// Name of the company in upper case (accented letters included); "<Todas>"
// for a code <= 0 without touching the database; empty when no row matches.
QString NomeEmpresa(double empresa);

// Logo of the session's current company; none when there is no row, no logo,
// or anything fails on the way. Never raises.
std::optional<QImage> LogotipoEmpresa();

// Current company code of the database session (integer, as an untyped value).
QVariant EmpresaAtual();

// Next value of a schema-qualified sequence. Any failure, and a name that is
// not a plain (optionally schema-qualified) identifier, raises
// "Sequence <name> não existe!" with the trimmed name.
double ProximoSequencial(const QString& sequencia);

// The database server's current date and time (day-based).
double DataHoraServidor();

// True when the dataset's current row holds changes not yet posted.
bool RegistroAlterado(db::Dataset* ds);

// Conditional value: a copy of a when cond turns into true, of b otherwise.
QVariant IIf(const QVariant& cond, const QVariant& a, const QVariant& b);
