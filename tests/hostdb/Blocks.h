/*
 * Anonymous PL/SQL blocks, one generating the bulletin and two running its reports, each
 * committing right after its call.
 */
#pragma once
// The module's blocks that call ZUVRA_PEC.PKG_BOLETIM_ABATE, as its screens
// and printouts send them.

#include <QString>

namespace {

const QString kGerar = QStringLiteral(
    "BEGIN \n  ZUVRA_PEC.PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE(:DATA, :EMPRESA, :GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\n"
    "  COMMIT;\nEND; ");
const QString kRelBoletim = QStringLiteral(
    "BEGIN\n  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
    ":P_GRUPO_ESPECIE, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\n  COMMIT;\nEND;");
// Needs :P_UF besides the parameters of kRelBoletim; in both, :TIPO_ABATE has no P_ prefix, and
// binds must use that exact name.
const QString kRelDemonst = QStringLiteral(
    "BEGIN\n  ZUVRA_PEC.PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS(:P_BOLETIM_ABATE, :P_DATA, :P_CODIGO_EMPRESA, "
    ":P_GRUPO_ESPECIE, :P_UF, :P_GERAR_AGRUPADO_GRUPO_ESPECIE, :TIPO_ABATE);\n  COMMIT;\nEND;");

}  // namespace
