/*
 * Builds the PostgreSQL function definitions that fill two report tables for a slaughter bulletin:
 * its lines per locality and species, and its ICMS statement for other states.
 * serverStagingStatements() collects the small conversion and invoice functions first, then the
 * two report routines that call them. The SQL is held as templates: withParts() puts the shared
 * declarations, checks and joins into the report routines, and a last pass over the whole list
 * fills in settings, blanks and numeric arguments. On the server, each report routine checks its
 * arguments and the caller's companies, takes a lock per bulletin, deletes that bulletin's old
 * rows and inserts new ones.
 */
#include "hostdb/ServerStaging.h"

#include "hostdb/ServerFunctions.h"

namespace hostdb {

namespace {

// Every function of this unit: the search path is fixed, and a number
// written as text for the staged rows is the shortest text of the double
// (as the client sends a bound double).
const char* const kSettings = "SET search_path = pg_catalog, pg_temp SET extra_float_digits = 1";

// The slaughter rows of a day (kServerAbateFrom), filtered as the routines
// of the embedded database filter them. Variables: tipo, dia, agrupado,
// grupo, empresa.
const char* const kFornecedor = R"(
  JOIN "ZUVRA_MAT"."FORNECEDOR" FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
  JOIN "ZUVRA_VEN"."ENTIDADE" ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE")";
// The day is a half-open range, so an invoice stamped 15/03 at 23:59 counts for dia 15/03 and one
// at 00:00 on 16/03 does not. A NULL dia or empresa matches no row. With agrupado = 0 the group is
// ignored; with 1 it has to equal grupo, so a NULL grupo yields nothing. Complement invoices are
// left out here because the ICMS statement reads them in a query branch of its own. The routines
// append a further AND on the state, so the text has to end in an open list of conditions.
const char* const kAbatesWhere = R"(
 WHERE OC."TIPO_ABATE" = tipo
   AND AC."CANCELADO" <> 1
   AND NE."DATA_EMISSAO" >= dia AND NE."DATA_EMISSAO" < dia + interval '1 day'
   AND (agrupado = 0 OR (agrupado = 1 AND GR."ID_GRUPO_ESPECIE" = grupo))
   AND NE."COMPLEMENTO" = 0
   AND NE."TIPO" IS NULL
   AND OC."CODIGO_EMPRESA" = empresa)";

// Helpers: rounding, texts of numbers, the day argument, and the producer
// invoices and their ICMS behind an entry invoice.
QStringList helperStatements()
{
    // ARREDONDA works on the absolute value and puts the sign back, so -2.345 becomes 234.5, then
    // 235, then -2.35; NULL stays NULL. TEXTO finds the exponent, rounds to five decimals and
    // checks again, because rounding can carry: 999999.5 gives 10.00000 at exponent 5, so it moves
    // to exponent 6 and prints "1e+06". DIA drops the fraction of a day number, so 45000.7 is
    // 15/03/2023. A dotted name such as "PKG_BOLETIM_ABATE.DIA" is one quoted identifier within
    // its schema.
    QStringList out;
    // Two decimals, half away from zero, in double precision as the embedded
    // routines round (a hair above the half counts, so that 0.125 computed
    // as 0.12499999999999999 still goes up). The three small functions are
    // plain expressions without settings, so that the server writes them
    // into the statements that call them instead of calling them per row.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(v double precision)
RETURNS double precision LANGUAGE sql IMMUTABLE AS $fn$
  SELECT CASE WHEN v < 0 THEN -1 ELSE 1 END
         * (floor(abs(v) * 100 + CAST(1e-7 AS double precision))
            + CASE WHEN abs(v) * 100 + CAST(1e-7 AS double precision) - floor(abs(v) * 100 + CAST(1e-7 AS double precision)) >= 0.5
                   THEN 1 ELSE 0 END)
         / 100
$fn$)");
    // A double as a bound parameter reaches a NUMBER column: its shortest
    // text (the callers set extra_float_digits).
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"(v double precision)
RETURNS numeric LANGUAGE sql IMMUTABLE AS $fn$
  SELECT CAST(CAST(v AS text) AS numeric)
$fn$)");
    // A number in a message or a lock's key as the embedded routines write
    // it: six significant digits, an exponent from a million on ("1.5",
    // "1234", "1.23457e+06"); "nan" for none.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(v numeric)
RETURNS text LANGUAGE plpgsql IMMUTABLE @SET AS $fn$
DECLARE
  e integer;
  m numeric;
BEGIN
  IF v IS NULL OR v = 'NaN' THEN
    RETURN 'nan';
  ELSIF v = 0 THEN
    RETURN '0';
  END IF;
  e := floor(log(abs(v)));
  m := round(v / power(10::numeric, e), 5);
  IF abs(m) >= 10 THEN
    e := e + 1;
    m := round(v / power(10::numeric, e), 5);
  END IF;
  IF e < -4 OR e >= 6 THEN
    RETURN CAST(trim_scale(m) AS text) || 'e' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(CAST(abs(e) AS text), 2, '0');
  END IF;
  RETURN CAST(trim_scale(round(v, 5 - e)) AS text);
END
$fn$)");
    // The day of the day argument: "DD/MM/YYYY", an ISO date (time dropped)
    // or a day number (days since 30/12/1899); NULL for none.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.DIA"(p text)
RETURNS timestamp LANGUAGE plpgsql IMMUTABLE @SET AS $fn$
DECLARE
  t text := btrim(p, @BLANKS);
BEGIN
  IF t IS NULL OR t = '' THEN
    RETURN NULL;
  ELSIF t ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$' THEN
    RETURN timestamp '1899-12-30' + floor(CAST(t AS numeric)) * interval '1 day';
  ELSIF t ~ '^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}' THEN
    RETURN to_date(substring(t from '^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}'), 'DD/MM/YYYY');
  END IF;
  RETURN date_trunc('day', CAST(t AS timestamp));
END
$fn$)");

    // The producer invoices of an order, farmer and farm: the compact list of
    // their numbers ("101 a 103 e 107") and the data of the last one.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NOTAS_PRODUTOR"(
  ordem numeric, entidade numeric, propriedade numeric, tipo text,
  OUT lista text, OUT serie text, OUT cidade text, OUT uf text, OUT aliquota double precision,
  OUT data_emissao timestamp, OUT total_base double precision, OUT encontrada boolean)
LANGUAGE plpgsql STABLE @SET AS $fn$
DECLARE
  r record;
  numeros double precision[] := '{}';
  i integer := 1;
  j integer;
  partes text[] := '{}';
BEGIN
  lista := '0';
  aliquota := 0;
  total_base := 0;
  encontrada := false;
  FOR r IN
    SELECT COALESCE(CAST(NFP."NUMERO_NOTA_FISCAL_PRODUTOR" AS double precision), 0) AS numero,
           COALESCE(NFP."DATA_EMISSAO", timestamp '1899-12-30') AS emissao, NFP."SERIE" AS serie,
           COALESCE(CAST(NFP."ALIQUOTA_ICMS" AS double precision), 0) AS aliquota, CID."DESCRICAO" AS cidade,
           CID."UF" AS uf, COALESCE(CAST(NFP."VALOR_TOTAL" AS double precision), 0) AS valor
      FROM "ZUVRA_PEC"."NOTA_FISCAL_PRODUTOR" NFP
      JOIN "ZUVRA_PEC"."ORDEM_COMPRA_GADO" OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."PROPRIEDADE_RURAL" PPR ON PPR."ID_PROPRIEDADE_RURAL" = NFP."ID_PROPRIEDADE_RURAL"
      JOIN "ZUVRA_FIN"."CEP" CEP ON CEP."CEP" = PPR."CEP"
      JOIN "ZUVRA_FIN"."CIDADE" CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
     WHERE OCG."ID_ORDEM_COMPRA_GADO" = ordem AND NFP."ID_ENTIDADE" = entidade AND OCG."TIPO_ABATE" = tipo
       AND PPR."ID_PROPRIEDADE_RURAL" = propriedade
     ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR"
  LOOP
    numeros := numeros || r.numero;
    data_emissao := r.emissao;
    serie := r.serie;
    aliquota := r.aliquota;
    cidade := r.cidade;
    uf := r.uf;
    total_base := total_base + r.valor;
    encontrada := true;
  END LOOP;
  WHILE i <= cardinality(numeros) LOOP
    j := i;
    WHILE j < cardinality(numeros) AND numeros[j + 1] = numeros[j] + 1 LOOP
      j := j + 1;
    END LOOP;
    partes := partes || (CASE WHEN j = i THEN "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO_NOTA"(numeros[i])
                              ELSE "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO_NOTA"(numeros[i]) || ' a '
                                   || "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO_NOTA"(numeros[j]) END);
    i := j + 1;
  END LOOP;
  IF cardinality(partes) > 0 THEN
    lista := array_to_string(partes, ' e ');
  END IF;
END
$fn$)");

    // The ICMS of the producer invoices behind an entry invoice (per species
    // and farmer when entidade > 0), gross and net of the price list's
    // discount; valor_icms is the entry rate on the settlement's gross value
    // of the first row.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ICMS_PRODUTOR"(
  propriedade numeric, nota numeric, ordem numeric, uf text, tipo text, entidade numeric, especie numeric,
  OUT encontrada boolean, OUT icms_total double precision, OUT com_desconto double precision,
  OUT valor_icms double precision)
LANGUAGE plpgsql STABLE @SET AS $fn$
DECLARE
  r record;
BEGIN
  encontrada := false;
  icms_total := 0;
  com_desconto := 0;
  valor_icms := 0;
  FOR r IN
    SELECT COALESCE(CAST(PCG."DESCONTO_ICMS" AS double precision), 0) AS desconto,
           COALESCE(CAST((SUM(INFP."VALOR") * NFP."ALIQUOTA_ICMS") / 100.0 AS double precision), 0) AS icms,
           COALESCE(CAST(NE."ALIQUOTA_ICMS" AS double precision), 0) AS aliquota_ne,
           COALESCE(CAST(ACE."VALOR_BRUTO" AS double precision), 0) AS bruto
      FROM "ZUVRA_PEC"."NOTA_FISCAL_PRODUTOR" NFP
      JOIN "ZUVRA_PEC"."ITEM_NOTA_FISCAL_PRODUTOR" INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
      JOIN "ZUVRA_PEC"."PAUTA_COMPRA_GADO" PCG ON PCG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
      JOIN "ZUVRA_PEC"."ORDEM_COMPRA_GADO" OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."ACERTO" ACE ON ACE."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."ACERTO_NOTA_FISCAL" ANF ON ANF."ID_ACERTO" = ACE."ID_ACERTO"
      JOIN "ZUVRA_MAT"."NOTA_ENTRADA" NE ON NE."SEQUENCIAL_NOTA_ENTRADA" = ANF."SEQUENCIAL_NOTA_ENTRADA"
     WHERE NE."ID_PROPRIEDADE_RURAL" = propriedade AND NFP."ID_PROPRIEDADE_RURAL" = propriedade
       AND NE."SEQUENCIAL_NOTA_ENTRADA" = nota AND OCG."ID_ORDEM_COMPRA_GADO" = ordem
       AND PCG."UF" = uf AND OCG."TIPO_ABATE" = tipo
       AND (entidade <= 0 OR (NFP."ID_ENTIDADE" = entidade AND INFP."ID_ESPECIE_GADO" = especie
                              AND ANF."TIPO_NOTA" <> 'C'))
     GROUP BY INFP."ID_ESPECIE_GADO", NFP."ALIQUOTA_ICMS", PCG."DESCONTO_ICMS", NFP."NUMERO_NOTA_FISCAL_PRODUTOR",
              NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO"
     ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR"
  LOOP
    IF NOT encontrada THEN
      valor_icms := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.aliquota_ne * r.bruto / 100);
    END IF;
    encontrada := true;
    icms_total := icms_total + r.icms;
    com_desconto := com_desconto + "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.icms - (r.icms * r.desconto / 100));
  END LOOP;
END
$fn$)");

    // The same per species group, with the fiscal price list's base: the head
    // of each species on the producer invoices times its price on the
    // purchase order.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ICMS_PRODUTOR_UF"(
  propriedade numeric, nota numeric, ordem numeric, uf text, tipo text, agrupado integer, grupo numeric,
  OUT encontrada boolean, OUT icms_total double precision, OUT com_desconto double precision,
  OUT valor_icms double precision, OUT valor_base double precision)
LANGUAGE plpgsql STABLE @SET AS $fn$
DECLARE
  r record;
  especies numeric[] := '{}';
  cabecas double precision[] := '{}';
  precos double precision[] := '{}';
  k integer;
BEGIN
  encontrada := false;
  icms_total := 0;
  com_desconto := 0;
  valor_icms := 0;
  valor_base := 0;
  FOR r IN
    SELECT COALESCE(INFP."ID_ESPECIE_GADO", 0) AS especie,
           COALESCE(CAST(PCG."DESCONTO_ICMS" AS double precision), 0) AS desconto,
           COALESCE(CAST((SUM(INFP."VALOR") * NFP."ALIQUOTA_ICMS") / 100.0 AS double precision), 0) AS icms,
           COALESCE(CAST(NE."ALIQUOTA_ICMS" AS double precision), 0) AS aliquota_ne,
           COALESCE(CAST(ACE."VALOR_BRUTO" AS double precision), 0) AS bruto,
           COALESCE(CAST(INFP."QUANTIDADE" AS double precision), 0) AS cabecas,
           COALESCE(CAST(IO."VALOR_PAUTA" AS double precision), 0) AS pauta
      FROM "ZUVRA_PEC"."NOTA_FISCAL_PRODUTOR" NFP
      JOIN "ZUVRA_PEC"."ITEM_NOTA_FISCAL_PRODUTOR" INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
      JOIN "ZUVRA_PEC"."PAUTA_COMPRA_GADO" PCG ON PCG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
      JOIN "ZUVRA_PEC"."ESPECIE_GADO" EG ON EG."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
      JOIN "ZUVRA_PEC"."ORDEM_COMPRA_GADO" OCG ON OCG."ID_ORDEM_COMPRA_GADO" = NFP."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."ITEM_ORDEM_COMPRA_GADO" IO ON IO."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
                                                   AND IO."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
      JOIN "ZUVRA_PEC"."ACERTO" ACE ON ACE."ID_ORDEM_COMPRA_GADO" = OCG."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."ACERTO_NOTA_FISCAL" ANF ON ANF."ID_ACERTO" = ACE."ID_ACERTO"
      JOIN "ZUVRA_MAT"."NOTA_ENTRADA" NE ON NE."SEQUENCIAL_NOTA_ENTRADA" = ANF."SEQUENCIAL_NOTA_ENTRADA"
     WHERE NE."ID_PROPRIEDADE_RURAL" = propriedade AND NFP."ID_PROPRIEDADE_RURAL" = propriedade
       AND NE."SEQUENCIAL_NOTA_ENTRADA" = nota AND OCG."ID_ORDEM_COMPRA_GADO" = ordem
       AND PCG."UF" = uf AND OCG."TIPO_ABATE" = tipo
       AND (agrupado = 0 OR (agrupado = 1 AND EG."ID_GRUPO_ESPECIE" = grupo))
     GROUP BY INFP."ID_ESPECIE_GADO", NFP."ALIQUOTA_ICMS", PCG."DESCONTO_ICMS", NFP."NUMERO_NOTA_FISCAL_PRODUTOR",
              NE."ALIQUOTA_ICMS", ACE."VALOR_BRUTO", INFP."QUANTIDADE", INFP."VALOR", IO."VALOR_PAUTA"
     ORDER BY NFP."NUMERO_NOTA_FISCAL_PRODUTOR"
  LOOP
    IF NOT encontrada THEN
      valor_icms := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.aliquota_ne * r.bruto / 100);
    END IF;
    encontrada := true;
    icms_total := icms_total + r.icms;
    com_desconto := com_desconto + "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.icms - (r.icms * r.desconto / 100));
    k := array_position(especies, r.especie);
    IF k IS NULL THEN
      especies := especies || r.especie;
      cabecas := cabecas || r.cabecas;
      precos := precos || r.pauta;
    ELSE
      cabecas[k] := cabecas[k] + r.cabecas;
      precos[k] := r.pauta;
    END IF;
  END LOOP;
  -- Species in ascending order, as the embedded routine adds them.
  FOR r IN SELECT u.c * u.p AS v FROM unnest(especies, cabecas, precos) AS u(e, c, p) ORDER BY u.e LOOP
    valor_base := valor_base + r.v;
  END LOOP;
END
$fn$)");
    // NOTAS_PRODUTOR sorts the numbers and joins neighbours that differ by exactly one, so a
    // number that occurs twice is listed twice. The two ICMS functions return zeros and encontrada
    // = false when no row matches, and callers rely on that flag. An ICMS of 200 with a 10 percent
    // discount adds 200 to icms_total and 180 to com_desconto. For valor_base, head counts are
    // added per species and the last price read wins: 10 and 5 head at 900 give 13500. The
    // settings and blanks placeholders are still in these texts.
    return out;
}

// The caller's company, checked: the company's state when the session's
// user may work for it (the owner's session for any), else ORA-20001.
const char* const kEmpresaChecada = R"(
  SELECT E."UF" INTO uf_empresa FROM "ZUVRA_FIS"."EMPRESA" E
   WHERE E."CODIGO_EMPRESA" = empresa AND (dono OR "ZUVRA"."PERMISSAO_EMPRESA"(CAST(empresa AS text)) = 1);
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = format('ORA-20001: Empresa %s não cadastrada.', "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(empresa));
  END IF;)";

// The arguments every staging reads, and the checks of kind and grouping.
const char* const kArgumentos = R"(
  boletim numeric := @NUM(p_boletim);
  dia timestamp := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.DIA"(p_data);
  empresa numeric := @NUM(p_empresa);
  grupo numeric := @NUM(p_grupo);
  agrupado_arg numeric := @NUM(p_agrupado);
  agrupado integer := 0;
  tipo text := upper(btrim(COALESCE(p_tipo, ''), @BLANKS));
  dono boolean := "ZUVRA"."SESSAO_DO_DONO"();
  uf_empresa text;
  empresa_boletim numeric;
  r record;)";
// Has to run before any query, since the filters compare with tipo and agrupado as set here. The
// declarations have already trimmed and upper-cased the kind, so " t " arrives as "T" and a blank
// or NULL kind becomes "P"; the message quotes the argument as the caller gave it. A missing
// grouping argument leaves agrupado at 0. The value is tested as numeric before it goes into the
// integer variable, so 0.5 is refused with "0.5" in the message instead of being rounded by the
// assignment.
const char* const kChecaTipo = R"(
  IF tipo = '' THEN
    tipo := 'P';
  ELSIF tipo NOT IN ('P', 'T') THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = format('ORA-20001: Tipo de abate inválido: "%s" (use P ou T).', COALESCE(p_tipo, ''));
  END IF;
  IF agrupado_arg IS NOT NULL THEN
    IF agrupado_arg NOT IN (0, 1) THEN
      RAISE EXCEPTION USING ERRCODE = 'P0001',
        MESSAGE = format('ORA-20001: Indicador de geração agrupada inválido: %s (use 0 ou 1).',
                         "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(agrupado_arg));
    END IF;
    agrupado := agrupado_arg;
  END IF;)";
// The bulletin, of a company the caller sees, else ORA-20004.
const char* const kChecaBoletim = R"(
  SELECT B."CODIGO_EMPRESA" INTO empresa_boletim FROM "ZUVRA_PEC"."BOLETIM_ABATE" B WHERE B."ID_BOLETIM_ABATE" = boletim;
  IF NOT FOUND OR NOT (dono OR "ZUVRA"."PERMISSAO_EMPRESA"(CAST(empresa_boletim AS text)) = 1) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = format('ORA-20004: Boletim de abate %s não encontrado.', "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(boletim));
  END IF;)";

// A routine's text with its shared parts put in.
QString withParts(QString s)
{
    // The fragments are read as UTF-8 because their messages hold accented letters, as in "não
    // cadastrada"; reading them as Latin-1 would garble what the user sees. Each replace covers
    // every occurrence, which the bulletin routine needs because it uses the joins and the filter
    // twice. Later replaces also scan text put in by earlier ones, so a new fragment must not hold
    // a marker by accident, and no marker may be the beginning of another: "@FROM" and
    // "@FORNECEDOR" already differ at their third letter.
    s.replace(QLatin1String("@ARGS"), QString::fromUtf8(kArgumentos))
        .replace(QLatin1String("@TIPO"), QString::fromUtf8(kChecaTipo))
        .replace(QLatin1String("@EMPRESA"), QString::fromUtf8(kEmpresaChecada))
        .replace(QLatin1String("@BOLETIM"), QString::fromUtf8(kChecaBoletim))
        .replace(QLatin1String("@FROM"), QString::fromUtf8(kServerAbateFrom))
        .replace(QLatin1String("@FORNECEDOR"), QString::fromUtf8(kFornecedor))
        .replace(QLatin1String("@WHERE"), QString::fromUtf8(kAbatesWhere));
    // The result is not yet valid SQL. The declarations bring in @NUM(...) and @BLANKS, and the
    // routine's header still has @SET; serverStagingStatements() resolves these for the whole
    // list, so a text that comes from here has to pass through that loop before it is run.
    return s;
}

// The routine is SECURITY DEFINER and so runs with its owner's rights; the company and bulletin
// checks in its body decide what the caller may stage and have to come before the delete. The lock
// is taken before the delete and held until the transaction ends. Being VOLATILE, the routine lets
// each statement see what was committed meanwhile under read committed, so a second caller who
// waited deletes the first one's rows. A day without slaughter leaves the bulletin with no lines,
// and an error undoes the delete as well.
QString relatorioBoletim()
{
    // For an other-state item of 1000 at 12 percent, with producers' ICMS of 100 gross and 80 net,
    // the value is 1100, the ceiling 132 and the credit 80, or 100 under special regime. The state
    // returned by NOTAS_PRODUTOR is an argument of ICMS_PRODUTOR, so the two lateral calls have to
    // keep this order. Without producer invoices that state is NULL, nothing matches, and the item
    // falls back to its own 1000 and a credit of 120. Both functions return exactly one row, so
    // the cross joins drop no item.
    QString s = QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.RELATORIO_BOLETIM_ABATE"(
  p_boletim text, p_data text, p_empresa text, p_grupo text, p_agrupado text, p_tipo text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER @SET AS $fn$
DECLARE @ARGS
  grupo_desc text;
BEGIN @TIPO @EMPRESA
  SELECT NULLIF(G."DESCRICAO", '') INTO grupo_desc FROM "ZUVRA_PEC"."GRUPO_ESPECIE" G WHERE G."ID_GRUPO_ESPECIE" = grupo;
  @BOLETIM
  -- Two workstations staging one bulletin at once would each clear the
  -- lines the other has not committed yet and both insert theirs.
  PERFORM pg_advisory_xact_lock(hashtextextended('ZUVRA_PEC.REL_BOLETIM_ABATE ' || "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(boletim), 0));
  DELETE FROM "ZUVRA_PEC"."REL_BOLETIM_ABATE" WHERE "ID_BOLETIM_ABATE" = boletim;
  -- A line adds its entries each rounded to the cent as the printed
  -- bulletin prints them: "DE" from the same-state rows, "FE" from the
  -- other-state rows valued as the printout values them (item value plus
  -- the producers' ICMS; credit the producers' ICMS net of the discount, or
  -- gross under special regime, never above the entry rate on that value).
  FOR r IN
    SELECT L.localidade, L.especie, SUM(L.quantidade) AS quantidade,
           SUM("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(L.valor)) AS valor,
           SUM("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(L.peso)) AS peso,
           SUM("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(L.credito)) AS credito
      FROM (
        SELECT 'DE' AS localidade, D.especie, D.quantidade, D.valor_total AS valor, D.peso,
               D.valor_total * D.aliquota / 100 AS credito
          FROM (SELECT ES."DESCRICAO" AS especie,
                       COALESCE(CAST(IT."QUANTIDADE" AS double precision), 0) AS quantidade,
                       COALESCE(CAST(IT."ALIQUOTA_ICMS" AS double precision), 0) AS aliquota,
                       COALESCE(CAST(IT."VALOR_TOTAL" AS double precision), 0) AS valor_total,
                       COALESCE(CAST(SUM(LAP."PESO") AS double precision), 0) AS peso
                @FROM @WHERE AND CID."UF" = uf_empresa
                 GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", GR."DESCRICAO", ES."DESCRICAO", IT."QUANTIDADE",
                          IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS", IT."VALOR_TOTAL") D
        UNION ALL
        SELECT 'FE', F.especie, F.quantidade, F.liquido, F.peso,
               CASE WHEN F.aliquota * F.liquido / 100 < F.credito THEN F.aliquota * F.liquido / 100 ELSE F.credito END
          FROM (SELECT O.especie, O.quantidade, O.aliquota, O.peso,
                       O.valor_total + CASE WHEN I.encontrada THEN I.icms_total ELSE 0 END AS liquido,
                       CASE WHEN NOT I.encontrada THEN O.valor_total * O.aliquota / 100
                            WHEN O.regime <> 0 THEN I.icms_total
                            ELSE I.com_desconto END AS credito
                  FROM (SELECT NE."SEQUENCIAL_NOTA_ENTRADA" AS seq, ES."ID_ESPECIE_GADO" AS id_especie,
                               ES."DESCRICAO" AS especie,
                               COALESCE(CAST(IT."QUANTIDADE" AS double precision), 0) AS quantidade,
                               COALESCE(CAST(IT."ALIQUOTA_ICMS" AS double precision), 0) AS aliquota,
                               COALESCE(CAST(IT."VALOR_TOTAL" AS double precision), 0) AS valor_total,
                               COALESCE(CAST(SUM(LAP."PESO") AS double precision), 0) AS peso,
                               OC."ID_ORDEM_COMPRA_GADO" AS ordem,
                               COALESCE(CAST(ENT."REGIME_ESPECIAL" AS double precision), 0) AS regime,
                               PPD."ID_PROPRIEDADE_RURAL" AS propriedade, ENT."ID_ENTIDADE" AS entidade
                        @FROM @FORNECEDOR @WHERE AND CID."UF" <> uf_empresa
                         GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", GR."DESCRICAO", ES."ID_ESPECIE_GADO",
                                  ES."DESCRICAO", IT."QUANTIDADE", IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS",
                                  OC."ID_ORDEM_COMPRA_GADO", ENT."REGIME_ESPECIAL", IT."VALOR_TOTAL", AC."ICMS_ORIGEM",
                                  PPD."ID_PROPRIEDADE_RURAL", ENT."ID_ENTIDADE") O
                  CROSS JOIN LATERAL "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NOTAS_PRODUTOR"(
                      COALESCE(O.ordem, 0), COALESCE(O.entidade, 0), COALESCE(O.propriedade, 0), tipo) N
                  CROSS JOIN LATERAL "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ICMS_PRODUTOR"(
                      COALESCE(O.propriedade, 0), COALESCE(O.seq, 0), COALESCE(O.ordem, 0), NULLIF(N.uf, ''), tipo,
                      COALESCE(O.entidade, 0), COALESCE(O.id_especie, 0)) I) F
      ) L
     GROUP BY L.localidade, L.especie
     ORDER BY L.localidade, L.especie COLLATE "C"
  LOOP
    INSERT INTO "ZUVRA_PEC"."REL_BOLETIM_ABATE"
      ("ID_REL_BOLETIM_ABATE", "ID_BOLETIM_ABATE", "LOCALIDADE_UF", "DESCRICAO_ESPECIE_GRUPO", "DESCRICAO_ESPECIE_GADO",
       "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL", "PESO", "VALOR_CREDITO")
    VALUES (nextval('"ZUVRA_PEC"."SQ_REL_BOLETIM_ABATE"'), boletim, r.localidade, grupo_desc, NULLIF(r.especie, ''),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"(r.quantidade),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"(CASE WHEN r.quantidade > 0
                THEN "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.valor / r.quantidade) ELSE 0 END),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.valor)),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.peso)),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(r.credito)));
  END LOOP;
END
$fn$)");
    // Rounding happens per entry and then on the sum: two entries of 10.005 print as 10.01 each
    // and total 20.02, where rounding only the sum would give 20.01. The unit price comes from the
    // totals, so 1000 over 3 head is 333.33, and a quantity of zero gives 0 instead of a division
    // error. The loop sorts species in the "C" collation, so the sequence numbers follow byte
    // order whatever the database's own collation. Numbers drawn by a transaction that rolls back
    // are not reused, so the identifiers can have gaps.
    return withParts(s);
}

// Follows the same order of checks, lock, delete and insert as the bulletin routine, but its lock
// key begins with the other table's name, so the two reports of one bulletin do not wait for each
// other. "Other states" is measured against p_uf here, and the company's state is used when that
// argument is blank. The number of the company's bulletins on the day is counted once, before the
// loop, because it changes where the base and the ICMS paid come from for every settlement row.
QString relatorioDemonstrativo()
{
    // The first branch of the union has no GROUP BY, so DISTINCT is what folds rows repeated by
    // the joins into one line. Both branches have to list the same columns in the same order; the
    // names r reads are those of the first branch, which fills the tax columns with NULL and
    // zeros. Since the shared filter admits only COMPLEMENTO = 0 and the second branch only 1,
    // that column tells the loop which branch a row came from. Complement rows are inserted
    // straight from their taxation and skip the producer lookups.
    QString s = QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.RELATORIO_DEMONST_ICMS"(
  p_boletim text, p_data text, p_empresa text, p_grupo text, p_uf text, p_agrupado text, p_tipo text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY DEFINER @SET AS $fn$
DECLARE @ARGS
  uf text;
  bubalinos boolean;
  contador integer;
  n record;
  ip record;
  iu record;
  i_encontrada boolean;
  i_total double precision;
  i_desconto double precision;
  i_valor double precision;
  u_desconto double precision;
  u_base double precision;
  pago double precision;
  credito double precision;
  base double precision;
  operacao double precision;
BEGIN @TIPO @EMPRESA
  uf := NULLIF(upper(btrim(p_uf, @BLANKS)), '');
  IF uf IS NULL THEN
    uf := uf_empresa;
  END IF;
  @BOLETIM
  bubalinos := COALESCE((SELECT G."DESCRICAO" = 'BUBALINOS' FROM "ZUVRA_PEC"."GRUPO_ESPECIE" G
                          WHERE G."ID_GRUPO_ESPECIE" = grupo), false);
  SELECT COUNT(1) INTO contador FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
    JOIN "ZUVRA_PEC"."GRUPO_ESPECIE" GE ON GE."ID_GRUPO_ESPECIE" = B."ID_GRUPO_ESPECIE"
   WHERE B."CODIGO_EMPRESA" = empresa AND B."DATA" >= dia AND B."DATA" < dia + interval '1 day';
  PERFORM pg_advisory_xact_lock(hashtextextended('ZUVRA_PEC.REL_DEMONSTRATIVO_ICMS ' || "ZUVRA_PEC"."PKG_BOLETIM_ABATE.TEXTO"(boletim), 0));
  DELETE FROM "ZUVRA_PEC"."REL_DEMONSTRATIVO_ICMS" WHERE "ID_BOLETIM_ABATE" = boletim;
  -- One line per settlement row of other states and per complement invoice.
  FOR r IN
    SELECT DISTINCT * FROM (
      SELECT NE."SEQUENCIAL_NOTA_ENTRADA" AS seq, NE."NOTA_ENTRADA" AS numero_nfe, NE."SERIE" AS serie,
             NE."ALIQUOTA_ICMS" AS aliq_ne, NE."ID_PROPRIEDADE_RURAL" AS ppd, NE."COMPLEMENTO" AS complemento,
             OC."ID_ORDEM_COMPRA_GADO" AS ordem, AC."ICMS_ORIGEM" AS icms_origem, AC."DATA_ICMS" AS data_icms,
             AC."CIDADE_ICMS" AS cidade_icms, AC."ESPECIE_ICMS" AS especie_icms, AC."DOCUMENTO_ICMS" AS documento_icms,
             AC."SERIE_ICMS" AS serie_icms, ENT."ID_ENTIDADE" AS entidade, ENT."REGIME_ESPECIAL" AS regime,
             NULL AS uf, 0 AS base_calculo, 0 AS aliquota, 0 AS imposto_creditado
      @FROM @FORNECEDOR @WHERE AND CID."UF" <> uf
      UNION ALL
      SELECT NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", NE."SERIE", NE."ALIQUOTA_ICMS",
             NE."ID_PROPRIEDADE_RURAL", NE."COMPLEMENTO", 0, 0, NULL, CID."DESCRICAO", NULL, NULL, NULL,
             ENT."ID_ENTIDADE", ENT."REGIME_ESPECIAL", CID."UF", T."BASE_CALCULO", T."ALIQUOTA",
             T."IMPOSTO_CREDITADO"
        FROM "ZUVRA_MAT"."NOTA_ENTRADA" NE
        JOIN "ZUVRA_MAT"."FORNECEDOR" FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
        JOIN "ZUVRA_VEN"."ENTIDADE" ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE"
        JOIN "ZUVRA_PEC"."PROPRIEDADE_RURAL" PPD ON PPD."ID_PROPRIEDADE_RURAL" = NE."ID_PROPRIEDADE_RURAL"
        JOIN "ZUVRA_FIN"."CEP" CEP ON CEP."CEP" = PPD."CEP"
        JOIN "ZUVRA_FIN"."CIDADE" CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
        JOIN "ZUVRA_MAT"."TRIBUTACAO_ENTRADA" T ON T."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
       WHERE CID."UF" <> uf AND NE."DATA_EMISSAO" >= dia AND NE."DATA_EMISSAO" < dia + interval '1 day'
         AND NE."COMPLEMENTO" = 1 AND T."CODIGO_TIPO_IMPOSTO" = 1 AND NE."TIPO" IS NULL
         AND NE."CODIGO_EMPRESA" = empresa
    ) U ORDER BY numero_nfe, seq
  LOOP
    IF r.complemento = 1 THEN
      -- Complement invoice: base, rate and credit of its entry taxation.
      INSERT INTO "ZUVRA_PEC"."REL_DEMONSTRATIVO_ICMS"
        ("ID_REL_DEMONSTRATIVO_ICMS", "ID_BOLETIM_ABATE", "DATA_ICMS", "ESPECIE_ICMS", "SERIE_ICMS", "DOCUMENTO_ICMS",
         "CIDADE_ICMS", "UF", "BASE_CALCULO", "ALIQUOTA_ICMS", "ICMS_PAGO", "NUMERO_NFE", "SERIE", "VALOR_OPERACAO",
         "ICMS_INCIDENTE", "CONTA_GRAFICA")
      VALUES (nextval('"ZUVRA_PEC"."SQ_REL_DEMONSTRATIVO_ICMS"'), boletim, NULL, NULL, NULL, NULL,
              NULLIF(r.cidade_icms, ''), NULLIF(r.uf, ''), COALESCE(r.base_calculo, 0), COALESCE(r.aliquota, 0),
              COALESCE(r.imposto_creditado, 0), COALESCE(r.numero_nfe, 0), NULLIF(r.serie, ''), NULL,
              COALESCE(r.imposto_creditado, 0), COALESCE(r.imposto_creditado, 0));
      CONTINUE;
    END IF;
    n := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NOTAS_PRODUTOR"(COALESCE(r.ordem, 0), COALESCE(r.entidade, 0),
                                                      COALESCE(r.ppd, 0), tipo);
    u_desconto := 0;
    u_base := 0;
    -- Buffalo read their ICMS per species group; with more than one
    -- bulletin of the company on the day the base is the price list's and
    -- the ICMS paid the settlement's ICMS of origin.
    IF bubalinos OR contador > 1 THEN
      iu := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ICMS_PRODUTOR_UF"(COALESCE(r.ppd, 0), COALESCE(r.seq, 0),
              COALESCE(r.ordem, 0), NULLIF(n.uf, ''), tipo, agrupado, grupo);
      u_desconto := iu.com_desconto;
      u_base := iu.valor_base;
    END IF;
    IF bubalinos THEN
      i_encontrada := iu.encontrada;
      i_total := iu.icms_total;
      i_desconto := iu.com_desconto;
      i_valor := iu.valor_icms;
    ELSE
      ip := "ZUVRA_PEC"."PKG_BOLETIM_ABATE.ICMS_PRODUTOR"(COALESCE(r.ppd, 0), COALESCE(r.seq, 0),
              COALESCE(r.ordem, 0), NULLIF(n.uf, ''), tipo, 0, 0);
      i_encontrada := ip.encontrada;
      i_total := ip.icms_total;
      i_desconto := ip.com_desconto;
      i_valor := ip.valor_icms;
    END IF;
    pago := CASE WHEN COALESCE(CAST(r.regime AS double precision), 0) <> 0 THEN i_total
                 WHEN bubalinos THEN u_desconto
                 WHEN contador > 1 THEN COALESCE(CAST(r.icms_origem AS double precision), 0)
                 ELSE i_desconto END;
    credito := CASE WHEN i_valor < pago THEN i_valor ELSE pago END;
    base := CASE WHEN contador > 1 THEN u_base ELSE n.total_base END;
    operacao := COALESCE((SELECT CAST(SUM(M."VALOR_BRUTO") AS double precision) FROM "ZUVRA_PEC"."ACERTO" M
                            JOIN "ZUVRA_PEC"."ACERTO_NOTA_FISCAL" ANF ON ANF."ID_ACERTO" = M."ID_ACERTO"
                           WHERE ANF."SEQUENCIAL_NOTA_ENTRADA" = r.seq), 0);
    INSERT INTO "ZUVRA_PEC"."REL_DEMONSTRATIVO_ICMS"
      ("ID_REL_DEMONSTRATIVO_ICMS", "ID_BOLETIM_ABATE", "DATA_ICMS", "ESPECIE_ICMS", "SERIE_ICMS", "DOCUMENTO_ICMS",
       "CIDADE_ICMS", "UF", "BASE_CALCULO", "ALIQUOTA_ICMS", "ICMS_PAGO", "NUMERO_NFE", "SERIE", "VALOR_OPERACAO",
       "ICMS_INCIDENTE", "CONTA_GRAFICA")
    VALUES (nextval('"ZUVRA_PEC"."SQ_REL_DEMONSTRATIVO_ICMS"'), boletim,
            CASE WHEN r.data_icms IS NOT NULL THEN date_trunc('day', r.data_icms)
                 WHEN n.encontrada THEN date_trunc('day', n.data_emissao) END,
            COALESCE(NULLIF(r.especie_icms, ''), 'NFP'),
            NULLIF(left(COALESCE(NULLIF(r.serie_icms, ''), n.serie), 3), ''),
            COALESCE(NULLIF(r.documento_icms, ''), n.lista),
            NULLIF(COALESCE(NULLIF(r.cidade_icms, ''), n.cidade), ''),
            NULLIF(n.uf, ''),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(base)),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"(n.aliquota),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(pago)),
            COALESCE(r.numero_nfe, 0),
            NULLIF(r.serie, ''),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(operacao)),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(
                COALESCE(CAST(r.aliq_ne AS double precision), 0) * operacao / 100)),
            "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO"("ZUVRA_PEC"."PKG_BOLETIM_ABATE.ARREDONDA"(credito)));
  END LOOP;
END
$fn$)");
    // The ICMS paid is chosen in a fixed order: the gross total under special regime, then the
    // group's net amount for buffalo, then the settlement's ICMS of origin when the day has
    // several bulletins, else the net amount. The credit is the smaller of that and the entry
    // ICMS: with 120 at entry, 90 paid credits 90 and 150 paid credits 120. The record iu is
    // filled only for buffalo or several bulletins, so reads of it have to stay under those
    // conditions. Settlement fields take precedence over the producer invoice's data.
    return withParts(s);
}

}  // namespace

// Every statement is CREATE OR REPLACE, so the list can be run again over functions that already
// exist. PostgreSQL does not let a replacement change the return type or the OUT columns, so such
// a change needs a DROP FUNCTION first, and changing the input types adds a second function beside
// the old one. The schema has to exist before the list is run. The plpgsql bodies look up their
// tables when they are executed, while the plain SQL functions are checked on creation and use
// built-in functions alone.
QStringList serverStagingStatements()
{
    // NUMERO_NOTA turns 101 into "101" and 101.5 into "101.5". The limit of 1e15 keeps the cast to
    // bigint well within its range; larger numbers take the numeric path, and NULL ends there too
    // and stays NULL. It carries no settings placeholder, so, like the other small expressions, it
    // can be written into the calling statement. NOTAS_PRODUTOR calls it for both ends of each run
    // of numbers, which is how 101, 102 and 103 become "101 a 103".
    QStringList out;
    // Integral numbers of producer invoices as integers, others as they are.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.NUMERO_NOTA"(v double precision)
RETURNS text LANGUAGE sql IMMUTABLE AS $fn$
  SELECT CASE WHEN v = trunc(v) AND abs(v) < 1e15 THEN CAST(CAST(v AS bigint) AS text)
              ELSE CAST(trim_scale(CAST(v AS numeric)) AS text) END
$fn$)");
    // Functions are listed before those that call them, with the two report routines last. The
    // report texts have already been through withParts(), while the helpers have not, so a shared
    // fragment marker such as @WHERE used in a helper would stay in its SQL unresolved.
    out << helperStatements() << relatorioBoletim() << relatorioDemonstrativo();
    // The loop edits the statements in place, and those without markers, such as ARREDONDA, pass
    // through unchanged. Each @NUM marker is matched together with its argument name, so a new
    // numeric argument in the shared declarations needs a replace of its own here, or the marker
    // reaches the server as a syntax error. The settings put in for @SET limit the search path to
    // pg_catalog and pg_temp, which is why the bodies name their tables, sequences and functions
    // with the schema.
    for (QString& s : out)
        s.replace(QLatin1String("@SET"), QLatin1String(kSettings))
            .replace(QLatin1String("@BLANKS"), QLatin1String(kServerBlanks))
            .replace(QLatin1String("@NUM(p_boletim)"), serverNumber("p_boletim"))
            .replace(QLatin1String("@NUM(p_empresa)"), serverNumber("p_empresa"))
            .replace(QLatin1String("@NUM(p_grupo)"), serverNumber("p_grupo"))
            .replace(QLatin1String("@NUM(p_agrupado)"), serverNumber("p_agrupado"));
    // Each element is one complete statement without a closing semicolon. The bodies between the
    // $fn$ marks contain semicolons of their own, so the elements have to be sent whole and not
    // joined and split again at semicolons.
    return out;
}

}  // namespace hostdb
