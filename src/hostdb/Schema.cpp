#include "hostdb/Schema.h"

#include "hostdb/Demo.h"
#include "hostdb/Packages.h"
#include "hostdb/Sql.h"
#include "hostdb/Statement.h"
#include "platform/db/sqlite/SqliteDriver.h"
#include "platform/files/AtomicFile.h"

#include <sqlite3.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cstring>
#include <stdexcept>

#include <unistd.h>

namespace hostdb {

namespace {

// Tables of the host schemas. Declared types follow what the Oracle server
// holds (NUMBER, DATE, VARCHAR2(n), CLOB, BLOB); names are "SCHEMA.TABLE".
const char* const kTables[] = {
    // --- ZUVRA: users, permissions, role, error texts ----------------------
    // (the session parameter table is private to each connection: see open())
    R"(CREATE TABLE "ZUVRA.USUARIO" (
        "USUARIO" VARCHAR2(30) NOT NULL PRIMARY KEY,
        "NOME" VARCHAR2(100),
        "ATIVO" NUMBER(1) DEFAULT 1 NOT NULL))",
    // Per user and program: 1 forbids inserting / updating / deleting.
    R"(CREATE TABLE "ZUVRA.PERMISSAO_USUARIO" (
        "USUARIO" VARCHAR2(30) NOT NULL REFERENCES "ZUVRA.USUARIO"("USUARIO"),
        "PROGRAMA" NUMBER NOT NULL,
        "NO_INSERT" NUMBER(1) DEFAULT 0 NOT NULL,
        "NO_UPDATE" NUMBER(1) DEFAULT 0 NOT NULL,
        "NO_DELETE" NUMBER(1) DEFAULT 0 NOT NULL,
        PRIMARY KEY ("USUARIO", "PROGRAMA")))",
    R"(CREATE TABLE "ZUVRA.USUARIO_EMPRESA" (
        "USUARIO" VARCHAR2(30) NOT NULL REFERENCES "ZUVRA.USUARIO"("USUARIO"),
        "CODIGO_EMPRESA" NUMBER NOT NULL REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        PRIMARY KEY ("USUARIO", "CODIGO_EMPRESA")))",
    // Role passwords: salted SHA-256, never the clear text.
    R"(CREATE TABLE "ZUVRA.ROLE_SENHA" (
        "ROLE" VARCHAR2(30) NOT NULL PRIMARY KEY,
        "SALT" VARCHAR2(64) NOT NULL,
        "HASH" VARCHAR2(64) NOT NULL))",
    // Server error codes and the message a plant user should read.
    R"(CREATE TABLE "ZUVRA.ERRO_ORACLE" (
        "CODIGO" NUMBER NOT NULL PRIMARY KEY,
        "MENSAGEM" VARCHAR2(4000) NOT NULL))",
    R"(CREATE TABLE "ZUVRA.HOSTDB_VERSAO" (
        "VERSAO" NUMBER NOT NULL,
        "CRIADO_EM" DATE NOT NULL))",

    // --- ZUVRA_FIN: cities and postal codes --------------------------------
    R"(CREATE TABLE "ZUVRA_FIN.CIDADE" (
        "ID_CIDADE" NUMBER NOT NULL PRIMARY KEY,
        "DESCRICAO" VARCHAR2(60) NOT NULL,
        "UF" VARCHAR2(2) NOT NULL REFERENCES "ZUVRA_MAT.ESTADO"("UF"),
        "CODIGO_IBGE" NUMBER))",
    R"(CREATE TABLE "ZUVRA_FIN.CEP" (
        "CEP" VARCHAR2(8) NOT NULL PRIMARY KEY,
        "CODIGO_CIDADE" NUMBER NOT NULL REFERENCES "ZUVRA_FIN.CIDADE"("ID_CIDADE"),
        "LOGRADOURO" VARCHAR2(100)))",

    // --- ZUVRA_MAT: states, suppliers, entry invoices ----------------------
    R"(CREATE TABLE "ZUVRA_MAT.ESTADO" (
        "UF" VARCHAR2(2) NOT NULL PRIMARY KEY,
        "DESCRICAO" VARCHAR2(40) NOT NULL,
        "CODIGO_REGIAO_UF" VARCHAR2(2) NOT NULL))",
    R"(CREATE TABLE "ZUVRA_MAT.FORNECEDOR" (
        "CODIGO_FORNECEDOR" NUMBER NOT NULL PRIMARY KEY,
        "ID_ENTIDADE" NUMBER NOT NULL REFERENCES "ZUVRA_VEN.ENTIDADE"("ID_ENTIDADE")))",
    // Entry invoices of the plant. COMPLEMENTO 1 marks a complement invoice;
    // TIPO is null for ordinary purchase invoices.
    R"(CREATE TABLE "ZUVRA_MAT.NOTA_ENTRADA" (
        "SEQUENCIAL_NOTA_ENTRADA" NUMBER NOT NULL PRIMARY KEY,
        "CODIGO_EMPRESA" NUMBER NOT NULL REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        "NOTA_ENTRADA" NUMBER NOT NULL,
        "SERIE" VARCHAR2(3),
        "DATA_EMISSAO" DATE NOT NULL,
        "CODIGO_FORNECEDOR" NUMBER NOT NULL REFERENCES "ZUVRA_MAT.FORNECEDOR"("CODIGO_FORNECEDOR"),
        "ID_PROPRIEDADE_RURAL" NUMBER REFERENCES "ZUVRA_PEC.PROPRIEDADE_RURAL"("ID_PROPRIEDADE_RURAL"),
        "ALIQUOTA_ICMS" NUMBER(5,2),
        "VALOR_TOTAL" NUMBER(15,2),
        "COMPLEMENTO" NUMBER(1) DEFAULT 0 NOT NULL,
        "TIPO" VARCHAR2(1)))",
    R"(CREATE TABLE "ZUVRA_MAT.TRIBUTACAO_ENTRADA" (
        "SEQUENCIAL_NOTA_ENTRADA" NUMBER NOT NULL REFERENCES "ZUVRA_MAT.NOTA_ENTRADA"("SEQUENCIAL_NOTA_ENTRADA"),
        "CODIGO_TIPO_IMPOSTO" NUMBER NOT NULL,
        "BASE_CALCULO" NUMBER(15,2),
        "ALIQUOTA" NUMBER(5,2),
        "IMPOSTO_CREDITADO" NUMBER(15,2),
        PRIMARY KEY ("SEQUENCIAL_NOTA_ENTRADA", "CODIGO_TIPO_IMPOSTO")))",

    // --- ZUVRA_VEN: parties ------------------------------------------------
    R"(CREATE TABLE "ZUVRA_VEN.ENTIDADE" (
        "ID_ENTIDADE" NUMBER NOT NULL PRIMARY KEY,
        "NOME" VARCHAR2(100) NOT NULL,
        "CPF_CNPJ" VARCHAR2(18),
        "INSCRICAO_ESTADUAL" VARCHAR2(20),
        "REGIME_ESPECIAL" NUMBER(1) DEFAULT 0 NOT NULL))",

    // --- ZUVRA_FIS: companies, accounting ----------------------------------
    R"(CREATE TABLE "ZUVRA_FIS.EMPRESA" (
        "CODIGO_EMPRESA" NUMBER NOT NULL PRIMARY KEY,
        "RAZAO_SOCIAL" VARCHAR2(100) NOT NULL,
        "ENDERECO" VARCHAR2(100),
        "NUMERO" VARCHAR2(10),
        "CIDADE" VARCHAR2(60),
        "UF" VARCHAR2(2) NOT NULL REFERENCES "ZUVRA_MAT.ESTADO"("UF"),
        "CEP" VARCHAR2(8),
        "CAE" VARCHAR2(20),
        "CNAE" VARCHAR2(20),
        "CGC" VARCHAR2(18),
        "INSCRICAO_ESTADUAL" VARCHAR2(20),
        "PORTARIA_CAT" NUMBER,
        "ANO_PORTARIA_CAT" NUMBER,
        "LOGOTIPO" BLOB))",
    R"(CREATE TABLE "ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO" (
        "CODIGO_EMPRESA" NUMBER,
        "DATA" DATE,
        "CHAVE" NUMBER,
        "ESPECIE" VARCHAR2(60),
        "DOCUMENTO" VARCHAR2(60),
        "DESCRICAO_ERRO" VARCHAR2(4000)))",
    // Accounts of the slaughter posting, per company and species.
    R"(CREATE TABLE "ZUVRA_FIS.CONTA_CONTABIL_ESPECIE" (
        "CODIGO_EMPRESA" NUMBER NOT NULL REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        "ID_ESPECIE_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "CONTA_DEBITO" VARCHAR2(20),
        "CONTA_CREDITO" VARCHAR2(20),
        PRIMARY KEY ("CODIGO_EMPRESA", "ID_ESPECIE_GADO")))",
    R"(CREATE TABLE "ZUVRA_FIS.LANCAMENTO_CONTABIL" (
        "ID_LANCAMENTO_CONTABIL" NUMBER NOT NULL PRIMARY KEY,
        "CODIGO_EMPRESA" NUMBER NOT NULL,
        "DATA" DATE NOT NULL,
        "ID_BOLETIM_ABATE" NUMBER NOT NULL,
        "ID_ESPECIE_GADO" NUMBER NOT NULL,
        "CONTA_DEBITO" VARCHAR2(20) NOT NULL,
        "CONTA_CREDITO" VARCHAR2(20) NOT NULL,
        "QUANTIDADE" NUMBER,
        "VALOR" NUMBER(15,2) NOT NULL,
        "HISTORICO" VARCHAR2(200)))",

    // --- ZUVRA_PEC: species, farms, purchases, slaughter, bulletins -------
    R"(CREATE TABLE "ZUVRA_PEC.GRUPO_ESPECIE" (
        "ID_GRUPO_ESPECIE" NUMBER NOT NULL PRIMARY KEY,
        "DESCRICAO" VARCHAR2(30) NOT NULL))",
    R"(CREATE TABLE "ZUVRA_PEC.ESPECIE_GADO" (
        "ID_ESPECIE_GADO" NUMBER NOT NULL PRIMARY KEY,
        "DESCRICAO" VARCHAR2(30) NOT NULL,
        "ID_GRUPO_ESPECIE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.GRUPO_ESPECIE"("ID_GRUPO_ESPECIE"),
        "SEXO" VARCHAR2(1)))",
    R"(CREATE TABLE "ZUVRA_PEC.PARAMETROS" (
        "CODIGO_EMPRESA" NUMBER NOT NULL PRIMARY KEY REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        "PORTARIA_BOLETIM_ABATE" NUMBER,
        "BOLETIM_ABATE_PORTARIA_CAT" NUMBER,
        "BOLETIM_ABATE_PORTARIA_CAT_ANO" NUMBER,
        "CTB_ONLINE" NUMBER(1) DEFAULT 0))",
    // Purchase price list: per species and state of origin, the fiscal
    // price per head and the discount (percent) on the producer's ICMS.
    R"(CREATE TABLE "ZUVRA_PEC.PAUTA_COMPRA_GADO" (
        "ID_ESPECIE_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "UF" VARCHAR2(2) NOT NULL REFERENCES "ZUVRA_MAT.ESTADO"("UF"),
        "VALOR_PAUTA" NUMBER(15,2),
        "DESCONTO_ICMS" NUMBER(5,2) DEFAULT 0 NOT NULL,
        PRIMARY KEY ("ID_ESPECIE_GADO", "UF")))",
    R"(CREATE TABLE "ZUVRA_PEC.PROPRIEDADE_RURAL" (
        "ID_PROPRIEDADE_RURAL" NUMBER NOT NULL PRIMARY KEY,
        "NOME" VARCHAR2(100) NOT NULL,
        "ID_ENTIDADE" NUMBER NOT NULL REFERENCES "ZUVRA_VEN.ENTIDADE"("ID_ENTIDADE"),
        "CEP" VARCHAR2(8) NOT NULL REFERENCES "ZUVRA_FIN.CEP"("CEP"),
        "INSCRICAO_ESTADUAL" VARCHAR2(20)))",
    // Cattle purchase orders: TIPO_ABATE "P" own slaughter, "T" third party.
    R"(CREATE TABLE "ZUVRA_PEC.ORDEM_COMPRA_GADO" (
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL PRIMARY KEY,
        "CODIGO_EMPRESA" NUMBER NOT NULL REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        "DATA_ORDEM" DATE NOT NULL,
        "DATA_ABATE" DATE,
        "TIPO_ABATE" VARCHAR2(1) DEFAULT 'P' NOT NULL,
        "ID_ENTIDADE" NUMBER REFERENCES "ZUVRA_VEN.ENTIDADE"("ID_ENTIDADE"),
        "ID_PROPRIEDADE_RURAL" NUMBER REFERENCES "ZUVRA_PEC.PROPRIEDADE_RURAL"("ID_PROPRIEDADE_RURAL")))",
    R"(CREATE TABLE "ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO" (
        "ID_ITEM_ORDEM_COMPRA_GADO" NUMBER NOT NULL PRIMARY KEY,
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"),
        "ID_ESPECIE_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "QUANTIDADE" NUMBER NOT NULL,
        "VALOR_UNITARIO" NUMBER(15,2),
        "VALOR_PAUTA" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.RECEBIMENTO_GADO" (
        "ID_RECEBIMENTO_GADO" NUMBER NOT NULL PRIMARY KEY,
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"),
        "DATA_RECEBIMENTO" DATE NOT NULL,
        "QUANTIDADE" NUMBER))",
    R"(CREATE TABLE "ZUVRA_PEC.NOTA_FISCAL_PRODUTOR" (
        "ID_NOTA_FISCAL_PRODUTOR" NUMBER NOT NULL PRIMARY KEY,
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"),
        "ID_ENTIDADE" NUMBER NOT NULL REFERENCES "ZUVRA_VEN.ENTIDADE"("ID_ENTIDADE"),
        "ID_PROPRIEDADE_RURAL" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.PROPRIEDADE_RURAL"("ID_PROPRIEDADE_RURAL"),
        "NUMERO_NOTA_FISCAL_PRODUTOR" NUMBER NOT NULL,
        "SERIE" VARCHAR2(3),
        "DATA_EMISSAO" DATE NOT NULL,
        "ALIQUOTA_ICMS" NUMBER(5,2),
        "VALOR_TOTAL" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR" (
        "ID_ITEM_NOTA_FISCAL_PRODUTOR" NUMBER NOT NULL PRIMARY KEY,
        "ID_NOTA_FISCAL_PRODUTOR" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.NOTA_FISCAL_PRODUTOR"("ID_NOTA_FISCAL_PRODUTOR"),
        "ID_ESPECIE_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "QUANTIDADE" NUMBER NOT NULL,
        "VALOR" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.LOTE_ABATE" (
        "ID_LOTE_ABATE" NUMBER NOT NULL PRIMARY KEY,
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"),
        "NUMERO_LOTE" NUMBER,
        "DATA_ABATE" DATE))",
    R"(CREATE TABLE "ZUVRA_PEC.LOTE_ABATE_PRECO" (
        "ID_LOTE_ABATE_PRECO" NUMBER NOT NULL PRIMARY KEY,
        "ID_LOTE_ABATE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.LOTE_ABATE"("ID_LOTE_ABATE"),
        "ID_ESPECIE_GADO_NOTA" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "QUANTIDADE" NUMBER,
        "PESO" NUMBER(15,2),
        "PRECO_ARROBA" NUMBER(15,2)))",
    // Settlement of a purchase order; ICMS_ORIGEM and the DATA/ESPECIE/
    // SERIE/DOCUMENTO/CIDADE_ICMS columns describe the ICMS paid at origin.
    R"(CREATE TABLE "ZUVRA_PEC.ACERTO" (
        "ID_ACERTO" NUMBER NOT NULL PRIMARY KEY,
        "ID_ORDEM_COMPRA_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"),
        "DATA_ACERTO" DATE,
        "VALOR_BRUTO" NUMBER(15,2),
        "ICMS_ORIGEM" NUMBER(15,2) DEFAULT 0,
        "DATA_ICMS" DATE,
        "ESPECIE_ICMS" VARCHAR2(10),
        "SERIE_ICMS" VARCHAR2(5),
        "DOCUMENTO_ICMS" CLOB,
        "CIDADE_ICMS" VARCHAR2(60),
        "CANCELADO" NUMBER(1) DEFAULT 0))",
    R"(CREATE TABLE "ZUVRA_PEC.ACERTO_LOTE" (
        "ID_ACERTO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ACERTO"("ID_ACERTO"),
        "ID_LOTE_ABATE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.LOTE_ABATE"("ID_LOTE_ABATE"),
        PRIMARY KEY ("ID_ACERTO", "ID_LOTE_ABATE")))",
    // Link of a settlement to the plant's entry invoices; TIPO_NOTA "N"
    // ordinary, "C" complement.
    R"(CREATE TABLE "ZUVRA_PEC.ACERTO_NOTA_FISCAL" (
        "ID_ACERTO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ACERTO"("ID_ACERTO"),
        "SEQUENCIAL_NOTA_ENTRADA" NUMBER NOT NULL REFERENCES "ZUVRA_MAT.NOTA_ENTRADA"("SEQUENCIAL_NOTA_ENTRADA"),
        "TIPO_NOTA" VARCHAR2(1) DEFAULT 'N' NOT NULL,
        PRIMARY KEY ("ID_ACERTO", "SEQUENCIAL_NOTA_ENTRADA")))",
    R"(CREATE TABLE "ZUVRA_PEC.ITEM_ESPECIE_NOTA" (
        "ID_ITEM_ESPECIE_NOTA" NUMBER NOT NULL PRIMARY KEY,
        "SEQUENCIAL_NOTA_ENTRADA" NUMBER NOT NULL REFERENCES "ZUVRA_MAT.NOTA_ENTRADA"("SEQUENCIAL_NOTA_ENTRADA"),
        "ID_ESPECIE_GADO" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.ESPECIE_GADO"("ID_ESPECIE_GADO"),
        "QUANTIDADE" NUMBER NOT NULL,
        "VALOR_UNITARIO" NUMBER(15,2),
        "ALIQUOTA_ICMS" NUMBER(5,2),
        "VALOR_TOTAL" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.BOLETIM_ABATE" (
        "ID_BOLETIM_ABATE" NUMBER NOT NULL PRIMARY KEY,
        "CODIGO_EMPRESA" NUMBER NOT NULL REFERENCES "ZUVRA_FIS.EMPRESA"("CODIGO_EMPRESA"),
        "DATA" DATE NOT NULL,
        "NUMERO" NUMBER NOT NULL,
        "ANO" NUMBER(4) NOT NULL,
        "ID_GRUPO_ESPECIE" NUMBER NOT NULL,
        "AGRUPADO_GRUPO_ESPECIE" NUMBER(1),
        "TIPO_ABATE" VARCHAR2(1),
        "QTDE_SAIDA_EMPE" NUMBER,
        "DESCRICAO_SAIDA1" VARCHAR2(40),
        "QUANTIDADE_SAIDA1" NUMBER,
        "DESCRICAO_SAIDA2" VARCHAR2(40),
        "QUANTIDADE_SAIDA2" NUMBER,
        "SALDO_PROXIMO_BOLETIM" NUMBER,
        "OBSERVACAO" CLOB))",
    // Children of a bulletin: no cascade, deleting a bulletin that still has
    // children fails with the child-record error.
    R"(CREATE TABLE "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO" (
        "ID_BOLETIM_ABATE_CERTIFICADO" NUMBER NOT NULL PRIMARY KEY,
        "ID_BOLETIM_ABATE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.BOLETIM_ABATE"("ID_BOLETIM_ABATE"),
        "TIPO" NUMBER(1) NOT NULL,
        "NUMERO_CERTIFICADO" VARCHAR2(20),
        "UF" VARCHAR2(2),
        "VALOR_CREDITO" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.REL_BOLETIM_ABATE" (
        "ID_REL_BOLETIM_ABATE" NUMBER NOT NULL PRIMARY KEY,
        "ID_BOLETIM_ABATE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.BOLETIM_ABATE"("ID_BOLETIM_ABATE"),
        "LOCALIDADE_UF" VARCHAR2(2),
        "DESCRICAO_ESPECIE_GRUPO" VARCHAR2(30),
        "DESCRICAO_ESPECIE_GADO" VARCHAR2(30),
        "QUANTIDADE" NUMBER,
        "VALOR_UNITARIO" NUMBER(15,2),
        "VALOR_TOTAL" NUMBER(15,2),
        "PESO" NUMBER(15,2),
        "VALOR_CREDITO" NUMBER(15,2)))",
    R"(CREATE TABLE "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS" (
        "ID_REL_DEMONSTRATIVO_ICMS" NUMBER NOT NULL PRIMARY KEY,
        "ID_BOLETIM_ABATE" NUMBER NOT NULL REFERENCES "ZUVRA_PEC.BOLETIM_ABATE"("ID_BOLETIM_ABATE"),
        "DATA_ICMS" DATE,
        "ESPECIE_ICMS" VARCHAR2(10),
        "SERIE_ICMS" VARCHAR2(5),
        "DOCUMENTO_ICMS" CLOB,
        "CIDADE_ICMS" VARCHAR2(60),
        "UF" VARCHAR2(2),
        "BASE_CALCULO" NUMBER(15,2),
        "ALIQUOTA_ICMS" NUMBER(5,2),
        "ICMS_PAGO" NUMBER(15,2),
        "NUMERO_NFE" NUMBER,
        "SERIE" VARCHAR2(3),
        "VALOR_OPERACAO" NUMBER(15,2),
        "ICMS_INCIDENTE" NUMBER(15,2),
        "CONTA_GRAFICA" NUMBER(15,2)))",
};

// Indexes for the access paths of the screens, printouts and routines.
const char* const kIndexes[] = {
    // Bulletins: by company and day (list, count, generation), number
    // (carried balance, unique per company, year and kind), predecessor.
    R"(CREATE INDEX "BOLETIM_ABATE_EMP_DATA" ON "ZUVRA_PEC.BOLETIM_ABATE"("CODIGO_EMPRESA", "DATA"))",
    // Bulletins are numbered per company, year, kind of slaughter and species group.
    R"(CREATE UNIQUE INDEX "BOLETIM_ABATE_NUMERO" ON "ZUVRA_PEC.BOLETIM_ABATE"("CODIGO_EMPRESA", "ANO", "NUMERO", "ID_GRUPO_ESPECIE", IFNULL("TIPO_ABATE", 'P')))",
    R"(CREATE INDEX "BOLETIM_ABATE_ANO_NUMERO" ON "ZUVRA_PEC.BOLETIM_ABATE"("NUMERO", "ANO"))",
    R"(CREATE INDEX "BOLETIM_ABATE_EMP_GRUPO" ON "ZUVRA_PEC.BOLETIM_ABATE"("CODIGO_EMPRESA", "ID_GRUPO_ESPECIE", "ID_BOLETIM_ABATE"))",
    R"(CREATE INDEX "BOLETIM_ABATE_CERT_BOL" ON "ZUVRA_PEC.BOLETIM_ABATE_CERTIFICADO"("ID_BOLETIM_ABATE", "TIPO"))",
    R"(CREATE INDEX "REL_BOLETIM_ABATE_BOL" ON "ZUVRA_PEC.REL_BOLETIM_ABATE"("ID_BOLETIM_ABATE", "LOCALIDADE_UF"))",
    R"(CREATE INDEX "REL_DEMONSTRATIVO_ICMS_BOL" ON "ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS"("ID_BOLETIM_ABATE"))",
    R"(CREATE INDEX "LANCAMENTO_CONTABIL_BOL" ON "ZUVRA_FIS.LANCAMENTO_CONTABIL"("ID_BOLETIM_ABATE"))",
    // Purchases: by company and slaughter day; children by order.
    R"(CREATE INDEX "ORDEM_COMPRA_GADO_EMP_ABATE" ON "ZUVRA_PEC.ORDEM_COMPRA_GADO"("CODIGO_EMPRESA", "DATA_ABATE"))",
    R"(CREATE INDEX "ORDEM_COMPRA_GADO_ABATE" ON "ZUVRA_PEC.ORDEM_COMPRA_GADO"("DATA_ABATE"))",
    R"(CREATE INDEX "ITEM_ORDEM_COMPRA_GADO_OC" ON "ZUVRA_PEC.ITEM_ORDEM_COMPRA_GADO"("ID_ORDEM_COMPRA_GADO"))",
    R"(CREATE INDEX "RECEBIMENTO_GADO_OC" ON "ZUVRA_PEC.RECEBIMENTO_GADO"("ID_ORDEM_COMPRA_GADO"))",
    R"(CREATE INDEX "NOTA_FISCAL_PRODUTOR_OC" ON "ZUVRA_PEC.NOTA_FISCAL_PRODUTOR"("ID_ORDEM_COMPRA_GADO", "ID_ENTIDADE", "ID_PROPRIEDADE_RURAL"))",
    R"(CREATE INDEX "ITEM_NOTA_FISCAL_PRODUTOR_NFP" ON "ZUVRA_PEC.ITEM_NOTA_FISCAL_PRODUTOR"("ID_NOTA_FISCAL_PRODUTOR"))",
    R"(CREATE INDEX "LOTE_ABATE_OC" ON "ZUVRA_PEC.LOTE_ABATE"("ID_ORDEM_COMPRA_GADO"))",
    R"(CREATE INDEX "LOTE_ABATE_PRECO_LOTE" ON "ZUVRA_PEC.LOTE_ABATE_PRECO"("ID_LOTE_ABATE", "ID_ESPECIE_GADO_NOTA"))",
    R"(CREATE INDEX "ACERTO_OC" ON "ZUVRA_PEC.ACERTO"("ID_ORDEM_COMPRA_GADO"))",
    R"(CREATE INDEX "ACERTO_LOTE_LOTE" ON "ZUVRA_PEC.ACERTO_LOTE"("ID_LOTE_ABATE"))",
    R"(CREATE INDEX "ACERTO_NOTA_FISCAL_NE" ON "ZUVRA_PEC.ACERTO_NOTA_FISCAL"("SEQUENCIAL_NOTA_ENTRADA"))",
    // Entry invoices: by day of issue (the stored value is the day itself
    // for purchase invoices), by company and day.
    R"(CREATE INDEX "NOTA_ENTRADA_EMISSAO" ON "ZUVRA_MAT.NOTA_ENTRADA"("DATA_EMISSAO"))",
    R"(CREATE INDEX "NOTA_ENTRADA_EMP_EMISSAO" ON "ZUVRA_MAT.NOTA_ENTRADA"("CODIGO_EMPRESA", "DATA_EMISSAO"))",
    R"(CREATE INDEX "ITEM_ESPECIE_NOTA_NE" ON "ZUVRA_PEC.ITEM_ESPECIE_NOTA"("SEQUENCIAL_NOTA_ENTRADA"))",
    R"(CREATE INDEX "PROPRIEDADE_RURAL_CEP" ON "ZUVRA_PEC.PROPRIEDADE_RURAL"("CEP"))",
    R"(CREATE INDEX "ESPECIE_GADO_GRUPO" ON "ZUVRA_PEC.ESPECIE_GADO"("ID_GRUPO_ESPECIE"))",
    R"(CREATE INDEX "CIDADE_UF" ON "ZUVRA_FIN.CIDADE"("UF"))",
};

// Sequences: the three child keys of the module, the bulletin key, and the
// keys the host itself draws.
const char* const kSequences[] = {
    "ZUVRA_PEC.SQ_BOLETIM_ABATE",
    "ZUVRA_PEC.SQ_BOLETIM_ABATE_CERTIFICADO",
    "ZUVRA_PEC.SQ_REL_BOLETIM_ABATE",
    "ZUVRA_PEC.SQ_REL_DEMONSTRATIVO_ICMS",
    "ZUVRA_FIS.SQ_LANCAMENTO_CONTABIL",
};

// Server error codes the embedded driver raises, and what a plant user reads.
struct ErrorText {
    int code;
    const char* text;
};
const ErrorText kErrorTexts[] = {
    {1, "Registro duplicado: já existe um registro com esta chave."},
    {54, "O registro está sendo alterado por outro usuário. Tente novamente em instantes."},
    {904, "Coluna inexistente no comando enviado ao banco de dados."},
    {900, "Comando SQL inválido."},
    {911, "Caractere inválido no comando enviado ao banco de dados."},
    {933, "Comando SQL não terminado corretamente."},
    {936, "Expressão ausente no comando enviado ao banco de dados."},
    {942, "Tabela ou visão inexistente, ou sem permissão de acesso."},
    {1008, "Nem todas as variáveis do comando receberam valor."},
    {1017, "Usuário ou senha inválidos."},
    {1031, "Privilégios insuficientes para esta operação."},
    {1114, "Erro de gravação no disco do banco de dados. A operação foi desfeita; verifique o disco e tente novamente."},
    {1115, "Erro de leitura no disco do banco de dados. Verifique o disco e tente novamente."},
    {1400, "Campo obrigatório não preenchido."},
    {1407, "Campo obrigatório não pode ficar vazio."},
    {1438, "Valor maior que a precisão permitida para o campo."},
    {1476, "Divisão por zero."},
    {1653, "Não há espaço livre no banco de dados. A gravação foi desfeita; libere espaço e tente novamente."},
    {1722, "Número inválido."},
    {1830, "Data em formato inválido."},
    {1843, "Mês inválido."},
    {1847, "Dia do mês inválido."},
    {1858, "Caractere não numérico onde se esperava um número na data."},
    {1861, "Data não confere com o formato esperado."},
    {1924, "Papel (role) não concedido ou inexistente."},
    {1979, "Senha inválida para o papel (role) do sistema."},
    {2289, "Sequência inexistente no banco de dados."},
    {2291, "Registro pai não encontrado: verifique o código informado."},
    {2292, "Este registro possui registros dependentes e não pode ser excluído."},
    {4043, "Objeto inexistente no banco de dados."},
    {6502, "Erro numérico ou de valor."},
    {6550, "Erro de compilação no bloco enviado ao banco de dados."},
    {12899, "Valor muito grande para o campo."},
};

QString hashPassword(const QByteArray& salt, const QString& password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return QString::fromLatin1(h.result().toHex());
}

}  // namespace

SchemaText schemaText()
{
    return {std::vector<const char*>(std::begin(kTables), std::end(kTables)),
            std::vector<const char*>(std::begin(kIndexes), std::end(kIndexes)),
            std::vector<const char*>(std::begin(kSequences), std::end(kSequences))};
}

void createSchema(sqlite3* h)
{
    sql::exec(h, QStringLiteral("PRAGMA foreign_keys=OFF"));
    for (const char* t : kTables)
        sql::exec(h, QString::fromUtf8(t));
    for (const char* i : kIndexes)
        sql::exec(h, QString::fromUtf8(i));
    // The driver's sequence table (its layout is the driver's convention).
    sql::exec(h, QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "ORA_SEQUENCES" (
        "NAME" VARCHAR2(100) PRIMARY KEY,
        "LAST_VALUE" NUMBER NOT NULL,
        "INCREMENT_BY" NUMBER NOT NULL DEFAULT 1))"));
    {
        sql::Stmt s(h, QStringLiteral(R"(INSERT INTO "ORA_SEQUENCES"("NAME","LAST_VALUE","INCREMENT_BY") VALUES (?,0,1))"));
        for (const char* name : kSequences) {
            s.bind(1, QString::fromLatin1(name));
            s.run();
        }
    }
    {
        sql::Stmt s(h, QStringLiteral(R"(INSERT INTO "ZUVRA.ERRO_ORACLE"("CODIGO","MENSAGEM") VALUES (?,?))"));
        for (const auto& e : kErrorTexts) {
            s.bind(1, qint64(e.code)).bind(2, QString::fromUtf8(e.text));
            s.run();
        }
    }
    sql::Stmt v(h, QStringLiteral(R"(INSERT INTO "ZUVRA.HOSTDB_VERSAO"("VERSAO","CRIADO_EM") VALUES (?, julianday('now','localtime') - 2415018.5))"));
    v.bind(1, qint64(kSchemaVersion));
    v.run();
    sql::exec(h, QStringLiteral("PRAGMA application_id=%1").arg(kApplicationId));
    sql::exec(h, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
}

void setRolePassword(sqlite3* h, const QString& role, const QString& password)
{
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QString saltHex = QString::fromLatin1(salt.toHex());
    sql::Stmt s(h, QStringLiteral(R"(INSERT OR REPLACE INTO "ZUVRA.ROLE_SENHA"("ROLE","SALT","HASH") VALUES (?,?,?))"));
    s.bind(1, role.toUpper()).bind(2, saltHex).bind(3, hashPassword(QByteArray::fromHex(saltHex.toLatin1()), password));
    s.run();
}

bool checkRolePassword(db::Connection& c, const QString& role, const QString& password, bool* roleExists)
{
    Statement s(c, QStringLiteral(R"(SELECT "SALT", "HASH" FROM ZUVRA.ROLE_SENHA WHERE "ROLE" = :1)"));
    s.bind(1, role.toUpper());
    if (!s.next()) {
        *roleExists = false;
        return false;
    }
    *roleExists = true;
    const QByteArray expected = s.text(1).toLatin1();
    const QByteArray got = hashPassword(QByteArray::fromHex(s.text(0).toLatin1()), password).toLatin1();
    // Compare without an early exit so timing does not tell how much matched.
    unsigned diff = expected.size() ^ got.size();
    for (int i = 0; i < std::min(expected.size(), got.size()); ++i)
        diff |= unsigned(expected[i] ^ got[i]);
    return diff == 0;
}

int schemaVersion(sqlite3* h)
{
    try {
        const auto app = sql::scalarReal(h, QStringLiteral("PRAGMA application_id"));
        if (!app || qint64(*app) != kApplicationId)
            return -1;
        const auto v = sql::scalarReal(h, QStringLiteral(R"(SELECT MAX("VERSAO") FROM "ZUVRA.HOSTDB_VERSAO")"));
        return v ? int(*v) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

namespace {

// Drops a file that SQLite built, with the journals it may have left.
void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

QString alreadyExists(const QString& path)
{
    return QStringLiteral("O arquivo %1 já existe; o banco de dados não foi criado.").arg(path);
}

const char* const kJournals[] = {"-wal", "-shm", "-journal"};

// A new database takes any journal it finds beside its name for its own:
// one left by a deleted database of that name would bring the old file's
// pages (or a damaged file) into the new one. Such leftovers, and a name
// that is itself a journal of an existing database, are refused.
void refuseLeftovers(const QString& path)
{
    for (const char* suffix : kJournals) {
        const QString base = path.chopped(int(std::strlen(suffix)));
        if (path.endsWith(QLatin1String(suffix)) && (QFileInfo::exists(base) || QFileInfo(base).isSymLink()))
            throw std::runtime_error(QStringLiteral("%1 é um arquivo do banco de dados %2 (seu diário); o banco de dados "
                                                    "não foi criado. Escolha outro nome.")
                                         .arg(path, base)
                                         .toStdString());
    }
    QStringList left;
    for (const char* suffix : kJournals)
        if (const QFileInfo fi(path + QLatin1String(suffix)); fi.exists() || fi.isSymLink())
            left << fi.filePath();
    if (!left.isEmpty())
        throw std::runtime_error(QStringLiteral("Há arquivos de um banco de dados anterior com o nome %1: %2. O novo banco "
                                                "de dados os tomaria como seus (dados antigos ou um arquivo danificado); "
                                                "ele não foi criado. Se o banco anterior não serve mais, apague esses "
                                                "arquivos também; se serve, restaure-o ao lado deles antes de abri-lo.")
                                     .arg(path, left.join(QStringLiteral(", ")))
                                     .toStdString());
}

// Why an existing file could not be read as a database, in the user's words.
[[noreturn]] void refuseOpen(const QString& path, sqlite3* h, int rc)
{
    using db::sqlite::OpenFailure;
    const OpenFailure why = db::sqlite::openFailure(path, h, rc);
    sqlite3_close(h);
    switch (why.kind) {
    case OpenFailure::Missing:
        throw std::runtime_error((why.cause == QStringLiteral("arquivo não encontrado")
                                      ? QStringLiteral("Banco de dados %1 não encontrado.").arg(path)
                                      : QStringLiteral("Banco de dados %1 não encontrado (%2).").arg(path, why.cause))
                                     .toStdString());
    case OpenFailure::NotADatabase:
        throw std::runtime_error(QStringLiteral("%1 não é um arquivo de banco de dados (%2); o arquivo não foi alterado.")
                                     .arg(path, why.cause)
                                     .toStdString());
    case OpenFailure::Damaged:
        throw std::runtime_error(QStringLiteral("O banco de dados %1 está danificado (%2); o arquivo não foi alterado. "
                                                "Restaure a última cópia de segurança.")
                                     .arg(path, why.cause)
                                     .toStdString());
    case OpenFailure::ReadOnly:
        throw std::runtime_error(QStringLiteral("O banco de dados %1 está %2; o arquivo não foi alterado.")
                                     .arg(path, why.cause)
                                     .toStdString());
    case OpenFailure::Other:
        break;
    }
    throw std::runtime_error(
        QStringLiteral("Não foi possível abrir o banco de dados %1: %2; o arquivo não foi alterado.").arg(path, why.cause).toStdString());
}

// Reads the file's identity and version; a file SQLite cannot read is
// refused with the reason. Returns -1 for a readable database of another kind.
int probeVersion(const QString& path, sqlite3* h)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, "PRAGMA application_id", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    const int app = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW)
        refuseOpen(path, h, sqlite3_extended_errcode(h));
    if (app != kApplicationId)
        return -1;
    // A file cut short (a copy or a transfer stopped half way) still opens:
    // its header tells the size it should have. Without a journal holding
    // newer pages the file must be at least that long. Only stat() here:
    // a descriptor of the database opened and closed by anyone but SQLite
    // would drop the process's locks on it.
    const QFileInfo wal(path + QStringLiteral("-wal"));
    std::optional<double> pages, pageSize;
    try {
        pages = sql::scalarReal(h, QStringLiteral("PRAGMA page_count"));
        pageSize = sql::scalarReal(h, QStringLiteral("PRAGMA page_size"));
    } catch (const std::exception& e) {
        // SQLite reports no error of its own: the error caught is the cause.
        if (sqlite3_errcode(h) == SQLITE_OK) {
            sqlite3_close(h);
            throw std::runtime_error(QStringLiteral("Não foi possível abrir o banco de dados %1: %2; o arquivo não foi "
                                                    "alterado.")
                                         .arg(path, QString::fromUtf8(e.what()))
                                         .toStdString());
        }
        refuseOpen(path, h, sqlite3_extended_errcode(h));
    }
    if ((!wal.exists() || wal.size() == 0) && pages && pageSize && qint64(*pages) * qint64(*pageSize) > QFileInfo(path).size()) {
        sqlite3_close(h);
        throw std::runtime_error(QStringLiteral("O banco de dados %1 está danificado (o arquivo tem %2 bytes e deveria "
                                                "ter %3: foi cortado); o arquivo não foi alterado. Restaure a última "
                                                "cópia de segurança.")
                                     .arg(path)
                                     .arg(QFileInfo(path).size())
                                     .arg(qint64(*pages) * qint64(*pageSize))
                                     .toStdString());
    }
    rc = sqlite3_prepare_v2(h, R"(SELECT MAX("VERSAO") FROM "ZUVRA.HOSTDB_VERSAO")", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    const int version = rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL ? sqlite3_column_int(st, 0) : -1;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && (sqlite3_errcode(h) & 0xff) != SQLITE_ERROR)
        refuseOpen(path, h, sqlite3_extended_errcode(h));
    return version;
}

}  // namespace

void create(const QString& path, const DemoOptions& options)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw std::runtime_error(alreadyExists(path).toStdString());
    refuseLeftovers(path);
    files::checkTarget(path);
    // Built under a temporary name beside the target and put in place whole:
    // an interrupted creation leaves no file under the name, and of two
    // creations of one name the second is refused. The temporary stays
    // locked while it is built; those of killed creations go first.
    files::removeAbandonedBuilds(QFileInfo(path).absolutePath());
    files::AtomicFile out(path, files::AtomicFile::Temporary::Build);
    const QString building = out.tempPath();
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(building).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory");
        sqlite3_close(h);
        removeDatabaseFiles(building);
        throw std::runtime_error(QStringLiteral("Não foi possível criar %1: %2").arg(path, msg).toStdString());
    }
    try {
        sql::exec(h, QStringLiteral("PRAGMA journal_mode=WAL"));
        sql::exec(h, QStringLiteral("PRAGMA synchronous=NORMAL"));
        sql::exec(h, QStringLiteral("BEGIN"));
        createSchema(h);
        QString password = options.rolePassword;
        if (password.isEmpty())
            password = qEnvironmentVariable("ZUVRA_ROLE_PASSWORD");
        if (password.isEmpty())
            password = QString::fromLatin1(kDemoRolePassword);
        setRolePassword(h, QStringLiteral("ZUVRA_USER"), password);
        buildDemo(h, options);
        sql::exec(h, QStringLiteral("COMMIT"));
        // No ANALYZE: with statistics the planner drives the screens' entries
        // query from the small reference tables (seconds on ten years of
        // data); its default guesses keep to the indexed keys (milliseconds).
        // The journal folded into the file, so that the file alone is the database.
        sql::exec(h, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    } catch (...) {
        sqlite3_close(h);
        removeDatabaseFiles(building);
        throw;
    }
    if (sqlite3_close(h) != SQLITE_OK) {
        removeDatabaseFiles(building);
        throw std::runtime_error(QStringLiteral("Não foi possível criar %1: o banco de dados não fechou").arg(path).toStdString());
    }
    QFile::remove(building + QStringLiteral("-wal"));
    QFile::remove(building + QStringLiteral("-shm"));
    try {
        out.commit({}, /*replace=*/false);
    } catch (const files::WriteError& e) {
        removeDatabaseFiles(building);
        if (QFileInfo::exists(path))
            throw std::runtime_error(alreadyExists(path).toStdString());
        throw std::runtime_error(e.what());
    }
}

sqlite3* open(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists() || fi.isDir() || !fi.isReadable())
        refuseOpen(path, nullptr, SQLITE_CANTOPEN);  // missing, a folder, a link loop, unreadable: says which
    sqlite3* h = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        refuseOpen(path, h, h ? sqlite3_extended_errcode(h) : rc);
    const int version = probeVersion(path, h);
    if (version != kSchemaVersion) {
        sqlite3_close(h);
        if (version < 0)
            throw std::runtime_error(
                QStringLiteral("%1 não é um banco de dados Zuvra conhecido; o arquivo não foi alterado.").arg(path).toStdString());
        throw std::runtime_error(QStringLiteral("%1 tem a versão de esquema %2, e este programa conhece a versão %3; "
                                                "o arquivo não foi alterado.")
                                     .arg(path)
                                     .arg(version)
                                     .arg(kSchemaVersion)
                                     .toStdString());
    }
    // SQLite falls back to reading when it may not write; the programs here write.
    if (sqlite3_db_readonly(h, "main") == 1)
        refuseOpen(path, h, SQLITE_READONLY);
    try {
        sql::exec(h, QStringLiteral("PRAGMA foreign_keys=ON"));
        sqlite3_busy_timeout(h, 5000);
        // The session parameters the host leaves for the module: a temporary
        // table, seen and cleared by this connection alone (as a session's
        // temporary table on the host's server). It also hides the shared
        // table that files of an earlier build hold.
        sql::exec(h, QStringLiteral(R"(CREATE TEMP TABLE IF NOT EXISTS "ZUVRA.ZUVRA_SESSION" (
            "NAME" VARCHAR2(100) NOT NULL,
            "C_VALUE" VARCHAR2(4000),
            "N_VALUE" NUMBER))"));
        registerAll();
    } catch (...) {
        sqlite3_close(h);
        throw;
    }
    files::protect(path);
    return h;
}

}  // namespace hostdb
