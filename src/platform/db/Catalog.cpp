/*
 * Holds the process-wide lists of functions, procedures and schemas, together with one role check.
 * Names are upper-cased when stored and when looked up, so case does not matter, and lookups scan
 * the lists in order. Each accepted addition raises the version number, by which a holder of
 * derived data can tell that the lists have changed.
 */
#include "platform/db/Driver.h"

namespace db {

// Registration normally happens once at start-up, before any statement runs;
// lookups are by upper-cased schema-qualified name.

Catalog& Catalog::instance()
{
    static Catalog catalog;
    return catalog;
}

void Catalog::addFunction(FunctionDef def)
{
    def.name = def.name.trimmed().toUpper();
    for (auto& f : functions_) {
        if (f.name == def.name) {
            // A definition of the same name is replaced in its place, so a pointer handed out
            // earlier for it now shows the new content.
            f = std::move(def);
            ++version_;
            return;
        }
    }
    functions_.push_back(std::move(def));
    ++version_;
}

void Catalog::addProcedure(ProcedureDef def)
{
    def.name = def.name.trimmed().toUpper();
    for (auto& p : procedures_) {
        if (p.name == def.name) {
            p = std::move(def);
            ++version_;
            return;
        }
    }
    procedures_.push_back(std::move(def));
    ++version_;
}

void Catalog::setRoleCheck(RoleCheck check)
{
    // Unlike the additions, this leaves version_ alone.
    roleCheck_ = std::move(check);
}

const FunctionDef* Catalog::function(const QString& name) const
{
    const QString key = name.trimmed().toUpper();
    for (const auto& f : functions_)
        if (f.name == key)
            return &f;
    return nullptr;
}

const ProcedureDef* Catalog::procedure(const QString& name) const
{
    const QString key = name.trimmed().toUpper();
    for (const auto& p : procedures_)
        if (p.name == key)
            return &p;
    return nullptr;
}

const RoleCheck& Catalog::roleCheck() const
{
    return roleCheck_;
}

// The pointers lead to the catalog's own entries, not to copies, in order of registration.
std::vector<const FunctionDef*> Catalog::functions() const
{
    std::vector<const FunctionDef*> out;
    out.reserve(functions_.size());
    for (const auto& f : functions_)
        out.push_back(&f);
    return out;
}

void Catalog::addSchema(const QString& name)
{
    const QString key = name.trimmed().toUpper();
    // Empty and repeated names are ignored and leave the version as it is.
    if (key.isEmpty() || schemas_.contains(key))
        return;
    schemas_.push_back(key);
    ++version_;
}

bool Catalog::isSchema(const QString& name) const
{
    return schemas_.contains(name.toUpper());
}

int Catalog::version() const
{
    return version_;
}

}  // namespace db
