/*
 * Small helpers that screens call for company data, sequence numbers, the server's clock and the
 * test for unsaved changes. The database readers share newQuery, which binds a fresh query to the
 * alias "Data_Base"; the unique_ptr frees it on every way out, exceptions included.
 * RegistroAlterado and IIf run no query and work only on what they are handed.
 */
#include "data/Rotinas.h"

#include <QRegularExpression>

#include <memory>

namespace {

std::unique_ptr<db::Query> newQuery()
{
    auto q = std::make_unique<db::Query>();
    q->setDatabaseName(QStringLiteral("Data_Base"));
    return q;
}

// Text form of a field value for the changed-row test.
QString valueText(const db::Value& v)
{
    // Null and empty text give the same result, so a field going from null to "" does not count as
    // changed.
    if (!v.isValid() || v.isNull())
        return QString();
    return v.toString();
}

}  // namespace

QString NomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    auto q = newQuery();
    q->setSqlText(QStringLiteral("select RAZAO_SOCIAL NOME from ZUVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q->paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q->open();
    QString nome = q->isEmpty() ? QString() : q->fieldByName(QStringLiteral("NOME")).asString();
    q->close();
    return nome.toUpper();
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        auto q = newQuery();
        // The company comes from the session inside the statement itself, so there is no parameter
        // to set.
        q->setSql({QStringLiteral("SELECT LOGOTIPO FROM ZUVRA_FIS.EMPRESA"),
                   QStringLiteral(" WHERE CODIGO_EMPRESA = ZUVRA.PKG_ZUVRA.GET_EMPRESA")});
        q->open();
        if (q->isEmpty())
            return std::nullopt;
        const db::Field& f = q->fieldByName(QStringLiteral("LOGOTIPO"));
        if (f.isNull())
            return std::nullopt;
        QImage img;
        // Bytes that Qt cannot decode as an image are treated like a missing logo.
        if (!img.loadFromData(f.value().toByteArray()))
            return std::nullopt;
        return img;
    } catch (...) {
        return std::nullopt;
    }
}

QVariant EmpresaAtual()
{
    auto q = newQuery();
    q->setSqlText(QStringLiteral("select ZUVRA.PKG_ZUVRA.Get_Empresa EMPRESA from dual"));
    q->open();
    return QVariant(q->fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

double ProximoSequencial(const QString& sequencia)
{
    const QString nome = sequencia.trimmed();
    const QString mensagem = QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!");
    // Only an identifier, optionally schema-qualified, goes into the statement.
    static const QRegularExpression ident(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    // A sequence name cannot be a bound parameter, so it is joined into the text and must pass
    // this test first: "ZUVRA.SEQ" passes, "A.B.C" and "SEQ X" do not.
    if (!ident.match(nome).hasMatch())
        throw db::Error(mensagem);
    try {
        auto q = newQuery();
        q->setSqlText(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q->open();
        // A double holds whole numbers exactly up to 2^53, about 9.0e15.
        return q->fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const db::DbError& e) {
        // Only a sequence the database does not know is "não existe" (the
        // file says ORA-02289, the server ORA-00942 for the relation); a busy
        // database, a lost connection or a full disk are reported as they are.
        if (e.code() == 2289 || e.code() == 942)
            throw db::Error(mensagem);
        // Rethrows the same exception, so callers still see its type and code.
        throw;
    }
}

double DataHoraServidor()
{
    auto q = newQuery();
    q->setSqlText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q->open();
    double v = q->fieldByName(QStringLiteral("Data")).asDateTime();
    q->close();
    return v;
}

bool RegistroAlterado(db::Dataset* ds)
{
    // An empty dataset has no row to compare, except while a first row is being inserted.
    if (!ds || !ds->active() || (ds->isEmpty() && ds->state() != db::DataState::Insert))
        return false;
    const db::DataState st = ds->state();
    for (const auto& fp : ds->fields()) {
        const db::Field& f = *fp;
        if (f.role() != db::Field::Role::Data)
            continue;  // lookup values follow their key fields
        // Blobs are judged by their modified flag, in any state, instead of comparing their
        // contents.
        if (f.isBlob()) {
            if (f.modified())
                return true;
        } else if (st == db::DataState::Edit) {
            // Compares values, not keystrokes: a field changed from 10 to 12 and back to 10 is
            // unchanged.
            if (valueText(f.newValue()) != valueText(f.oldValue()))
                return true;
        } else if (st == db::DataState::Insert) {
            // A new row has no stored values to compare with, so one data field that is not null
            // is enough, whether the user or code filled it.
            if (!f.isNull())
                return true;
        }
    }
    return false;
}

QVariant IIf(const QVariant& cond, const QVariant& a, const QVariant& b)
{
    // Both a and b are evaluated by the caller before the choice, so neither may depend on cond
    // having been tested.
    return cond.toBool() ? a : b;
}
