/*
 * Holds the user-visible messages in Portuguese, Spanish and English and builds the final text
 * from them. A message id is used directly as an index into a constant table, the language picks
 * one of the row's three patterns, and the arguments then replace the numbered markers. That
 * indexing is sound only while the rows follow the order of the ids, which two compile-time checks
 * enforce. The one piece of changeable state is the current language, an atomic number from 1 to
 * 3, which text() reads on each call and textIn() ignores in favour of its own parameter.
 */
#include "platform/format/Messages.h"

#include <array>
#include <atomic>

namespace msg {

namespace {

// The three patterns of a row must use the same argument numbers, since callers pass one argument
// list whatever the language. Their order within the sentence is free: FieldWrongType has %3
// before %2 in Portuguese and Spanish but after it in English.
struct Entry {
    // Lookup goes by row position and does not read this; it exists so that inOrder() can compare
    // the position with the id.
    Id id;
    // Language 1, and also the fallback when textIn() gets a number it does not know.
    const char* pt;
    // Language 2.
    const char* es;
    // Language 3.
    const char* en;
};

// One row per message, in the order of Id (checked at start-up below).
constexpr Entry kEntries[] = {
    {Id::InvalidFloat, "'%1' não é um valor numérico válido", "'%1' no es un valor numérico válido",
     "'%1' is not a valid floating point value"},
    {Id::InvalidInteger, "'%1' não é um número inteiro válido", "'%1' no es un número entero válido",
     "'%1' is not a valid integer value"},
    {Id::InvalidDate, "'%1' não é uma data válida", "'%1' no es una fecha válida", "'%1' is not a valid date"},
    {Id::InvalidDateTimeValue, "%1 não é um valor de data e hora válido", "%1 no es un valor de fecha y hora válido",
     "%1 is not a valid date-time value"},
    {Id::InvalidDateParts, "Data inválida: dia %1, mês %2, ano %3", "Fecha inválida: día %1, mes %2, año %3",
     "Invalid date: day %1, month %2, year %3"},
    {Id::InvalidTime, "Hora inválida: %1:%2:%3.%4", "Hora inválida: %1:%2:%3.%4", "Invalid time: %1:%2:%3.%4"},

    {Id::FieldInvalidFloat, "'%1' não é um valor numérico válido para o campo '%2'",
     "'%1' no es un valor numérico válido para el campo '%2'",
     "'%1' is not a valid floating point value for field '%2'"},
    {Id::FieldInvalidInteger, "'%1' não é um número inteiro válido para o campo '%2'",
     "'%1' no es un número entero válido para el campo '%2'", "'%1' is not a valid integer value for field '%2'"},
    {Id::FieldInvalidDate, "'%1' não é uma data válida para o campo '%2'",
     "'%1' no es una fecha válida para el campo '%2'", "'%1' is not a valid date for field '%2'"},
    {Id::FieldReadOnly, "O campo '%1' de '%2' não pode ser modificado", "El campo '%1' de '%2' no puede ser modificado",
     "Field '%1' of dataset '%2' cannot be modified"},
    {Id::FieldWrongType, "Não é possível gravar um valor %1 no campo '%3' (%2)",
     "No es posible grabar un valor %1 en el campo '%3' (%2)", "Cannot store a %1 value in %2 field '%3'"},
    {Id::FieldNotInLookup, "'%1' não é um valor do campo de pesquisa '%2'",
     "'%1' no es un valor del campo de búsqueda '%2'", "'%1' is not a value of lookup field '%2'"},
    {Id::FieldRequired, "O campo '%1' deve ser preenchido", "El campo '%1' debe tener un valor",
     "Field '%1' must have a value"},
    {Id::FieldNotFound, "Campo '%1' não encontrado em '%2'", "Campo '%1' no encontrado en '%2'",
     "Field '%1' not found in dataset '%2'"},
    {Id::FieldNotInResult, "Campo '%1' não encontrado no resultado de '%2'",
     "Campo '%1' no encontrado en el resultado de '%2'", "Field '%1' not found in the result of dataset '%2'"},
    {Id::FieldNotOfDataset, "O campo '%1' não pertence a '%2'", "El campo '%1' no pertenece a '%2'",
     "Field '%1' does not belong to dataset '%2'"},
    {Id::FieldIndexOutOfRange, "Índice de campo %1 fora dos limites em '%2'",
     "Índice de campo %1 fuera de los límites en '%2'", "Field index %1 out of range in dataset '%2'"},
    {Id::FieldAddToOpen, "Não é possível acrescentar o campo '%1' a '%2' aberto",
     "No es posible añadir el campo '%1' a '%2' abierto", "Cannot add field '%1' to open dataset '%2'"},
    {Id::FieldDuplicate, "'%1' já tem um campo '%2'", "'%1' ya tiene un campo '%2'",
     "Dataset '%1' already has a field '%2'"},

    {Id::DatasetClosed, "Operação impossível com '%1' fechado", "Operación imposible con '%1' cerrado",
     "Cannot perform this operation on closed dataset '%1'"},
    {Id::DatasetNotEditingField, "'%1' não está em edição ou inclusão (campo '%2')",
     "'%1' no está en edición o inserción (campo '%2')",
     "Dataset '%1' is not in edit or insert mode (setting field '%2')"},
    {Id::DatasetNotEditing, "'%1' não está em edição ou inclusão", "'%1' no está en edición o inserción",
     "Dataset '%1' is not in edit or insert mode"},
    {Id::DatasetReadOnly, "'%1' é somente leitura e não pode ser modificado",
     "'%1' es de solo lectura y no puede ser modificado", "Cannot modify read-only dataset '%1'"},
    {Id::DatasetEmptyDelete, "Não há registro a excluir em '%1'", "No hay registro que borrar en '%1'",
     "Cannot delete from empty dataset '%1'"},
    {Id::DatasetPendingUpdates, "'%1' tem alterações pendentes", "'%1' tiene cambios pendientes",
     "Dataset '%1' has pending updates"},
    {Id::DatasetNoUpdateObject, "'%1' não tem comandos de atualização para gravar suas alterações",
     "'%1' no tiene comandos de actualización para grabar sus cambios",
     "Dataset '%1' has no update object to apply its changes"},
    {Id::DatasetNoCurrentRow, "'%1' não tem registro corrente a gravar", "'%1' no tiene registro actual que grabar",
     "Dataset '%1' has no current row to apply"},
    {Id::LocateArity, "Localização em '%1': %2 campos mas %3 valores", "Búsqueda en '%1': %2 campos pero %3 valores",
     "Locate on dataset '%1': %2 fields but %3 values"},
    {Id::LookupArity, "Pesquisa em '%1': %2 campos mas %3 valores", "Consulta en '%1': %2 campos pero %3 valores",
     "Lookup on dataset '%1': %2 fields but %3 values"},
    {Id::LookupNeedsDataField, "Pesquisa em '%1' exige campos de dados, '%2' não é um",
     "Consulta en '%1' exige campos de datos, '%2' no lo es",
     "Lookup on dataset '%1' needs data fields, '%2' is not one"},

    {Id::ParamInvalidFloat, "'%1' não é um valor numérico válido para o parâmetro '%2'",
     "'%1' no es un valor numérico válido para el parámetro '%2'",
     "'%1' is not a valid floating point value for parameter '%2'"},
    {Id::ParamIndexOutOfRange, "Índice de parâmetro %1 fora dos limites em '%2'",
     "Índice de parámetro %1 fuera de los límites en '%2'", "Parameter index %1 out of range in '%2'"},
    {Id::ParamNotFound, "Parâmetro '%1' não encontrado em '%2'", "Parámetro '%1' no encontrado en '%2'",
     "Parameter '%1' not found in '%2'"},
    {Id::ParamNoValue, "O parâmetro '%1' de '%2' não tem valor", "El parámetro '%1' de '%2' no tiene valor",
     "Parameter '%1' of '%2' has no value"},
    {Id::UpdateParamNoField, "O parâmetro '%1' do comando de atualização não corresponde a nenhum campo de '%2'",
     "El parámetro '%1' del comando de actualización no corresponde a ningún campo de '%2'",
     "Parameter '%1' of the update statement names no field of '%2'"},
    {Id::SqlLineOutOfRange, "Linha %1 fora dos limites no comando de '%2'",
     "Línea %1 fuera de los límites en el comando de '%2'", "Line %1 out of range in the statement of '%2'"},
    {Id::DatabaseNotFound, "Banco de dados '%1' de '%2' não encontrado",
     "Base de datos '%1' de '%2' no encontrada", "Database '%1' of '%2' not found"},
    {Id::UpdateDatabaseNotFound, "Banco de dados '%1' dos comandos de atualização de '%2' não encontrado",
     "Base de datos '%1' de los comandos de actualización de '%2' no encontrada",
     "Database '%1' of the update object of '%2' not found"},
    {Id::DatabaseConnectedParams, "Não é possível mudar os parâmetros do banco de dados '%1' enquanto conectado",
     "No es posible cambiar los parámetros de la base de datos '%1' mientras está conectada",
     "Cannot change the parameters of database '%1' while it is connected"},
    {Id::DatabaseNoParams, "O banco de dados '%1' não está conectado e não tem parâmetros de conexão",
     "La base de datos '%1' no está conectada y no tiene parámetros de conexión",
     "Database '%1' is not connected and has no connection parameters"},
    {Id::DatabaseNotConnected, "O banco de dados '%1' não está conectado", "La base de datos '%1' no está conectada",
     "Database '%1' is not connected"},
    {Id::UpdateRowChanged, "O registro foi alterado ou excluído por outro usuário. Consulte novamente.",
     "El registro fue modificado o eliminado por otro usuario. Consulte nuevamente.",
     "The record was changed or deleted by another user. Query it again."},
    {Id::DatabaseBusy, "O banco de dados está em uso por outro usuário. Tente novamente em alguns instantes.",
     "La base de datos está en uso por otro usuario. Intente nuevamente en unos instantes.",
     "The database is in use by another user. Try again in a moment."},
    {Id::DatabaseDiskFull,
     "Não há espaço livre no disco do banco de dados. A gravação foi desfeita e nada do que já estava gravado se "
     "perdeu; libere espaço no disco e tente novamente.",
     "No hay espacio libre en el disco de la base de datos. La grabación fue deshecha y nada de lo ya grabado se "
     "perdió; libere espacio en el disco e intente nuevamente.",
     "There is no free space left on the database's disk. The write was undone and nothing already saved was lost; "
     "free some disk space and try again."},
    {Id::DatabaseDiskError,
     "Erro de leitura ou gravação no disco do banco de dados. A operação foi desfeita; verifique o disco (ou avise o "
     "suporte) e tente novamente.",
     "Error de lectura o escritura en el disco de la base de datos. La operación fue deshecha; verifique el disco (o "
     "avise al soporte) e intente nuevamente.",
     "The database's disk failed a read or a write. The operation was undone; check the disk (or call support) and "
     "try again."},

    {Id::KindFloat, "numérico", "numérico", "float"},
    {Id::KindInteger, "inteiro", "entero", "integer"},
    {Id::KindString, "texto", "texto", "string"},
    {Id::KindDateTime, "data e hora", "fecha y hora", "date-time"},
    {Id::KindMemo, "memo", "memo", "memo"},
    {Id::KindBlob, "binário", "binario", "blob"},
    {Id::KindUnknown, "desconhecido", "desconocido", "unknown"},

    {Id::UnknownError, "Erro desconhecido", "Error desconocido", "Unknown error"},
    {Id::DeleteRecordQuestion, "Excluir registro?", "¿Borrar registro?", "Delete record?"},
    {Id::DiscardUnwrittenQuestion,
     "As alterações que não puderam ser gravadas serão descartadas. Deseja fechar assim mesmo?",
     "Los cambios que no se pudieron grabar serán descartados. ¿Desea cerrar de todos modos?",
     "The changes that could not be saved will be discarded. Close anyway?"},
};

// A new message needs both an id and a row; adding just one of them stops the build here. This
// also keeps every id below Count_ within the table.
static_assert(std::size(kEntries) == size_t(Id::Count_), "one catalog row per message");

// The count check cannot notice two swapped rows, which would show one message in place of
// another. This one compares each row's id with its index, so a duplicated or misplaced row fails
// as well.
constexpr bool inOrder() {
    for (size_t i = 0; i < std::size(kEntries); ++i)
        if (size_t(kEntries[i].id) != i)
            return false;
    return true;
}
// Evaluated by the compiler, so a wrong order stops the build and costs nothing at run time.
static_assert(inOrder(), "catalog rows in the order of msg::Id");

// Atomic so that one thread may build messages while another switches the language. setLanguage()
// is the only writer and stores nothing outside 1 to 3.
std::atomic<int> gLanguage{1};

// Replaces %1 to %9 in a single pass over the pattern. Inserted arguments are not scanned again,
// so user text holding a marker stays as typed: "'%1' is not a value of lookup field '%2'" with
// "5%2" and "CITY" gives "'5%2' is not a value of lookup field 'CITY'". Chained QString::arg calls
// would replace the inserted %2 too.
QString substitute(const QString& pattern, const QStringList& args) {
    QString out;
    // The extra 32 characters are only a guess at the arguments' length, to save reallocations;
    // the string still grows when they are longer.
    out.reserve(pattern.size() + 32);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A '%' at the very end has no digit after it and is copied as it is, which also keeps the
        // read of the next character within the pattern.
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            // Only one character is read, so "%10" means argument 1 followed by a '0'.
            // digitValue() gives -1 for anything that is not a digit, which fails the range test
            // below and leaves the '%' as plain text.
            const int n = pattern.at(i + 1).digitValue();
            // A marker without a matching argument stays visible in the result instead of failing:
            // with one argument, "%2" is printed as "%2". The same goes for "%0".
            if (n >= 1 && n <= args.size()) {
                // Markers count from 1 and the list from 0.
                out += args.at(n - 1);
                // Skips the digit; the loop's own step then moves on to the character after it.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace

int language() { return gLanguage.load(); }

// An unknown number selects language 1 rather than keeping the previous choice: after 3, a call
// with 7 leaves 1. Texts already built do not change, so anything on display has to be fetched
// again to follow the switch.
void setLanguage(int language) { gLanguage.store(language >= 1 && language <= 3 ? language : 1); }

// Gives a message in a stated language without touching the current one, so it suits text that
// must not depend on the user's choice.
QString textIn(int language, Id id, const QStringList& args) {
    // The conversion turns a negative id into a very large number, so the single comparison below
    // covers both ends of the range.
    const size_t i = size_t(id);
    // Count_ and anything beyond it give an empty string rather than a read past the table.
    if (i >= std::size(kEntries))
        return QString();
    const Entry& e = kEntries[i];
    // Tests 2 and 3 only, so every other number, 1 included, falls to Portuguese.
    const char* pattern = language == 2 ? e.es : language == 3 ? e.en : e.pt;
    // The patterns are plain char literals with accented letters, so the compiler has to store
    // them as UTF-8; in another encoding those letters would be garbled here.
    return substitute(QString::fromUtf8(pattern), args);
}

// Reads the language once per call, so a switch made meanwhile cannot mix two languages in one
// message. An error text takes the language current when it is built, not when it is shown.
QString text(Id id, const QStringList& args) { return textIn(language(), id, args); }

}  // namespace msg
