/*
 * Builds the PostgreSQL functions that generate a day's slaughter bulletins and remove a
 * bulletin's accounting postings, and turns the reasons for a refused generation back into C++
 * values. The SQL texts are templates: filled() puts the shared joins, the day filter and the
 * number parsing into them, and serverGenerationStatements() returns them ready to run. On the
 * server, GERAR_BOLETIM_ABATE checks its arguments, locks the company's year, collects entries and
 * slaughter, extends each chain from FIM_CADEIA and then posts to the accounts. An exception at
 * any step undoes its inserts. Missing accounts travel as a JSON array in the error's DETAIL,
 * which serverReasons() reads.
 */
#include "hostdb/ServerGeneration.h"

#include "hostdb/ServerFunctions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hostdb {

namespace {

// A number as the program's routines write it into their texts (QString's
// arg of a double): six significant digits, no trailing zeros, the exponent
// form below 1e-4 and from 1e6 on ("1e+06", "1.23457e+06").
const char* const kTextoNumero = R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."TEXTO_NUMERO"(x numeric)
RETURNS text LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $fn$
DECLARE
  e integer;
  m numeric;
  s text;
BEGIN
  IF x IS NULL THEN
    RETURN NULL;
  ELSIF x = 0 THEN
    RETURN '0';
  END IF;
  e := floor(log(10, abs(x)));
  m := round(abs(x) / power(10::numeric, e), 5);
  IF m >= 10 THEN
    m := m / 10;
    e := e + 1;
  END IF;
  IF e < -4 OR e >= 6 THEN
    s := CAST(trim_scale(m) AS text) || 'e' || CASE WHEN e < 0 THEN '-' ELSE '+' END || lpad(CAST(abs(e) AS text), 2, '0');
  ELSE
    s := CAST(trim_scale(round(abs(x), 5 - e)) AS text);
  END IF;
  RETURN CASE WHEN x < 0 THEN '-' || s ELSE s END;
END
$fn$)";

// The slaughter of a day: one row per species item of the plant's entry
// invoices, same-state rows first (ordem 0, by invoice sequence) and then
// other-state rows (ordem 1, by invoice number), grouped exactly as the
// same-state and other-state entry-invoice queries of the screens group them.
// (PL/pgSQL keeps the query's plan for the session; a SQL function's would
// be made again at every call.)
const char* const kAbateDoDia = R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."ABATE_DO_DIA"(
  empresa numeric, dia timestamp, tipo text, uf text)
RETURNS TABLE (ordem integer, seq numeric, nota numeric, serie text, grupo numeric, especie numeric,
               especie_desc text, quantidade numeric, valor_total numeric)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $fn$
BEGIN
  RETURN QUERY
  SELECT 0, NE."SEQUENCIAL_NOTA_ENTRADA", MIN(NE."NOTA_ENTRADA"), CAST(MIN(NE."SERIE") AS text),
         MIN(GR."ID_GRUPO_ESPECIE"), MIN(ES."ID_ESPECIE_GADO"), CAST(ES."DESCRICAO" AS text), IT."QUANTIDADE",
         IT."VALOR_TOTAL"
    {FROM}
   {WHERE} AND CID."UF" = uf
   GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", GR."DESCRICAO", ES."DESCRICAO", IT."QUANTIDADE", IT."VALOR_UNITARIO",
            IT."ALIQUOTA_ICMS", IT."VALOR_TOTAL"
  UNION ALL
  SELECT 1, NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", CAST(MIN(NE."SERIE") AS text),
         MIN(GR."ID_GRUPO_ESPECIE"), ES."ID_ESPECIE_GADO", CAST(ES."DESCRICAO" AS text), IT."QUANTIDADE",
         IT."VALOR_TOTAL"
    {FROM}
    JOIN "ZUVRA_MAT"."FORNECEDOR" FORN ON FORN."CODIGO_FORNECEDOR" = NE."CODIGO_FORNECEDOR"
    JOIN "ZUVRA_VEN"."ENTIDADE" ENT ON ENT."ID_ENTIDADE" = FORN."ID_ENTIDADE"
   {WHERE} AND CID."UF" <> uf
   GROUP BY NE."SEQUENCIAL_NOTA_ENTRADA", NE."NOTA_ENTRADA", GR."DESCRICAO", ES."ID_ESPECIE_GADO", ES."DESCRICAO",
            IT."QUANTIDADE", IT."VALOR_UNITARIO", IT."ALIQUOTA_ICMS", OC."ID_ORDEM_COMPRA_GADO",
            ENT."REGIME_ESPECIAL", IT."VALOR_TOTAL", AC."ICMS_ORIGEM", PPD."ID_PROPRIEDADE_RURAL", ENT."ID_ENTIDADE";
END
$fn$)";

// Filter of both halves of ABATE_DO_DIA, kept apart from the FROM text because the other-state
// half adds two joins between them. The half-open range takes any time of the day: for dia
// 2018-01-01 00:00, an invoice of 23:59:59 counts and one of 2018-01-02 00:00 does not, so dia
// must be a midnight. A NULL in TIPO_ABATE, CANCELADO or COMPLEMENTO makes its comparison unknown
// and drops the row. Lower-case tipo, dia and empresa are the function's parameters; the quoted
// upper-case names are columns, so NE."TIPO" and tipo do not clash.
const char* const kAbateWhere = R"(WHERE OC."TIPO_ABATE" = tipo
     AND AC."CANCELADO" <> 1
     AND NE."DATA_EMISSAO" >= dia AND NE."DATA_EMISSAO" < dia + interval '1 day'
     AND NE."COMPLEMENTO" = 0
     AND NE."TIPO" IS NULL
     AND OC."CODIGO_EMPRESA" = empresa)";

// The last bulletin of a chain (company, kind, group) in a year: its number
// and carried balance; a chain without a bulletin in the year has number 0
// and carries the balance of its last bulletin of the year before.
const char* const kFimCadeia = R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."FIM_CADEIA"(
  empresa numeric, ano integer, tipo text, grupo numeric, OUT numero numeric, OUT saldo numeric)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $fn$
BEGIN
  SELECT B."NUMERO", COALESCE(B."SALDO_PROXIMO_BOLETIM", 0) INTO numero, saldo
    FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
   WHERE B."CODIGO_EMPRESA" = empresa AND B."ANO" = ano AND COALESCE(B."TIPO_ABATE", 'P') = tipo
     AND B."ID_GRUPO_ESPECIE" = grupo
   ORDER BY B."NUMERO" DESC LIMIT 1;
  IF FOUND THEN
    RETURN;
  END IF;
  numero := 0;
  SELECT COALESCE(B."SALDO_PROXIMO_BOLETIM", 0) INTO saldo
    FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
   WHERE B."CODIGO_EMPRESA" = empresa AND B."ANO" = ano - 1 AND COALESCE(B."TIPO_ABATE", 'P') = tipo
     AND B."ID_GRUPO_ESPECIE" = grupo
   ORDER BY B."NUMERO" DESC LIMIT 1;
  saldo := COALESCE(saldo, 0);
END
$fn$)";

// GERAR_BOLETIM_ABATE(data, empresa, agrupado, tipo): the rules are the
// program's routine's (see PackagesBoletim.cpp); the numbers of a company's
// year are read and taken under the same lock for the transaction.
const char* const kGerar = R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.GERAR_BOLETIM_ABATE"(
  p_data text, p_empresa text, p_agrupado text, p_tipo text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY INVOKER SET search_path = pg_catalog, pg_temp AS $fn$
DECLARE
  texto_data text := btrim(p_data, {BLANKS});
  agrupado_lido numeric := {NUM_AGRUPADO};
  tipo text := upper(btrim(p_tipo, {BLANKS}));
  empresa numeric;
  agrupado integer := 0;
  dia timestamp;
  dia_numero numeric;
  uf text;
  ano integer;
  tipo_nome text;
  dia_texto text;
  empresa_texto text;
  entradas jsonb;
  abatidos jsonb;
  linhas jsonb;
  entradas_total numeric;
  abatidos_total numeric;
  grupo numeric;
  f record;
  planos jsonb := '[]';
  p jsonb;
  id numeric;
  boletins jsonb := '{}';
  ctb numeric;
  r record;
  chave_especie text;
  chave text;
  contas jsonb := '{}';
  conta jsonb;
  vistos text[] := '{}';
  razoes jsonb := '[]';
  falta text;
  lancamentos jsonb := '{}';
  bol numeric;
BEGIN
  IF p_data IS NULL OR p_empresa IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-20001: Informe a data e a empresa do boletim.';
  END IF;
  IF texto_data ~ '^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}' THEN
    dia := CAST(to_date(substring(texto_data FROM '^[0-9]{1,2}/[0-9]{1,2}/[0-9]{4}'), 'DD/MM/YYYY') AS timestamp);
  ELSE
    dia := timestamp '1899-12-30' + floor(COALESCE({NUM_DATA}, 0)) * interval '1 day';
  END IF;
  empresa := COALESCE({NUM_EMPRESA}, 0);
  IF tipo IS NULL OR tipo = '' THEN
    tipo := 'P';
  ELSIF tipo NOT IN ('P', 'T') THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001',
      MESSAGE = format('ORA-20001: Tipo de abate inválido: "%s" (use P ou T).', p_tipo);
  END IF;
  IF agrupado_lido IS NOT NULL THEN
    IF agrupado_lido NOT IN (0, 1) THEN
      RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
        'ORA-20001: Indicador de geração agrupada inválido: %s (use 0 ou 1).', "ZUVRA_PEC"."TEXTO_NUMERO"(agrupado_lido));
    END IF;
    agrupado := agrupado_lido;
  END IF;
  empresa_texto := "ZUVRA_PEC"."TEXTO_NUMERO"(empresa);
  SELECT E."UF" INTO uf FROM "ZUVRA_FIS"."EMPRESA" E WHERE E."CODIGO_EMPRESA" = empresa LIMIT 1;
  IF NOT FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format('ORA-20001: Empresa %s não cadastrada.', empresa_texto);
  END IF;
  ano := CAST(extract(year FROM dia) AS integer);
  dia_numero := CAST(dia AS date) - date '1899-12-30';
  tipo_nome := CASE WHEN tipo = 'P' THEN 'Próprio' ELSE 'Terceiro' END;
  dia_texto := to_char(dia, 'DD/MM/YYYY');

  -- The same lock as the program's routine: generations of one company and
  -- year, from either side, take their numbers one after the other.
  PERFORM pg_advisory_xact_lock(hashtextextended('ZUVRA_PEC.BOLETIM_ABATE ' || empresa_texto || ' ' || ano, 0));
  IF EXISTS (SELECT 1 FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
              WHERE B."CODIGO_EMPRESA" = empresa AND B."DATA" >= dia AND B."DATA" < dia + interval '1 day'
                AND COALESCE(B."TIPO_ABATE", 'P') = tipo) THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
      'ORA-20002: Já existe boletim de abate da empresa %s no dia %s (abate %s). '
      'Exclua os boletins do dia antes de gerar novamente.', empresa_texto, dia_texto, tipo_nome);
  END IF;

  -- Movement per species group: entries and slaughtered head.
  SELECT COALESCE(jsonb_object_agg(x.g, x.q), '{}') INTO entradas FROM (
    SELECT CAST(trim_scale(COALESCE(ES."ID_GRUPO_ESPECIE", 0)) AS text) AS g, COALESCE(SUM(INFP."QUANTIDADE"), 0) AS q
      FROM "ZUVRA_PEC"."ORDEM_COMPRA_GADO" OC
      JOIN "ZUVRA_PEC"."NOTA_FISCAL_PRODUTOR" NFP ON NFP."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO"
      JOIN "ZUVRA_PEC"."ITEM_NOTA_FISCAL_PRODUTOR" INFP ON INFP."ID_NOTA_FISCAL_PRODUTOR" = NFP."ID_NOTA_FISCAL_PRODUTOR"
      JOIN "ZUVRA_PEC"."PROPRIEDADE_RURAL" PR ON PR."ID_PROPRIEDADE_RURAL" = NFP."ID_PROPRIEDADE_RURAL"
      JOIN "ZUVRA_FIN"."CEP" CEP ON CEP."CEP" = PR."CEP"
      JOIN "ZUVRA_FIN"."CIDADE" CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE"
      JOIN "ZUVRA_PEC"."ESPECIE_GADO" ES ON ES."ID_ESPECIE_GADO" = INFP."ID_ESPECIE_GADO"
      JOIN "ZUVRA_PEC"."GRUPO_ESPECIE" GR ON GR."ID_GRUPO_ESPECIE" = ES."ID_GRUPO_ESPECIE"
     WHERE OC."CODIGO_EMPRESA" = empresa AND OC."TIPO_ABATE" = tipo AND OC."DATA_ABATE" = dia
       AND EXISTS (SELECT 1 FROM "ZUVRA_PEC"."RECEBIMENTO_GADO" RG
                    WHERE RG."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO")
     GROUP BY ES."ID_GRUPO_ESPECIE") x;
  -- The day's slaughter is read once, kept in its order for the postings.
  SELECT COALESCE(jsonb_agg(to_jsonb(A) ORDER BY A.ordem, CASE WHEN A.ordem = 0 THEN A.seq ELSE A.nota END), '[]')
    INTO linhas FROM "ZUVRA_PEC"."ABATE_DO_DIA"(empresa, dia, tipo, uf) A;
  SELECT COALESCE(jsonb_object_agg(x.g, x.q), '{}') INTO abatidos FROM (
    SELECT CAST(trim_scale(COALESCE(A.grupo, 0)) AS text) AS g, COALESCE(SUM(A.quantidade), 0) AS q
      FROM jsonb_to_recordset(linhas) AS A(grupo numeric, quantidade numeric)
     GROUP BY COALESCE(A.grupo, 0)) x;

  -- One plan per bulletin: [group, number, carried balance].
  IF agrupado = 1 THEN
    -- Groups with movement, and the chains of the year (or of the year
    -- before) that carry a balance.
    FOR grupo IN
      SELECT DISTINCT x.g FROM (
        SELECT CAST(k AS numeric) AS g FROM jsonb_object_keys(entradas) k
        UNION SELECT CAST(k AS numeric) FROM jsonb_object_keys(abatidos) k
        UNION SELECT B."ID_GRUPO_ESPECIE" FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
               WHERE B."CODIGO_EMPRESA" = empresa AND B."ANO" IN (ano, ano - 1)
                 AND COALESCE(B."TIPO_ABATE", 'P') = tipo) x
      ORDER BY x.g
    LOOP
      SELECT * INTO f FROM "ZUVRA_PEC"."FIM_CADEIA"(empresa, ano, tipo, grupo);
      chave := CAST(trim_scale(grupo) AS text);
      IF entradas ? chave OR abatidos ? chave OR f.saldo <> 0 THEN
        planos := planos || jsonb_build_array(jsonb_build_array(grupo, f.numero + 1,
          f.saldo + COALESCE(CAST(entradas ->> chave AS numeric), 0) - COALESCE(CAST(abatidos ->> chave AS numeric), 0)));
      END IF;
    END LOOP;
  ELSE
    SELECT COALESCE(SUM(CAST(v.value AS numeric)), 0) INTO entradas_total FROM jsonb_each_text(entradas) v;
    SELECT COALESCE(SUM(CAST(v.value AS numeric)), 0) INTO abatidos_total FROM jsonb_each_text(abatidos) v;
    -- The chain of the latest ungrouped bulletin goes on; without one, the
    -- group with the most head.
    SELECT B."ID_GRUPO_ESPECIE" INTO grupo FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
     WHERE B."CODIGO_EMPRESA" = empresa AND B."ANO" IN (ano, ano - 1) AND COALESCE(B."TIPO_ABATE", 'P') = tipo
       AND B."AGRUPADO_GRUPO_ESPECIE" = 0
     ORDER BY B."DATA" DESC, B."ID_BOLETIM_ABATE" DESC LIMIT 1;
    IF grupo IS NULL THEN
      SELECT CAST(m.k AS numeric) INTO grupo FROM (
        SELECT x.k, SUM(x.q) AS q FROM (
          SELECT v.key AS k, CAST(v.value AS numeric) AS q FROM jsonb_each_text(entradas) v
          UNION ALL SELECT v.key, CAST(v.value AS numeric) FROM jsonb_each_text(abatidos) v) x
         GROUP BY x.k) m
       ORDER BY m.q DESC, CAST(m.k AS numeric) LIMIT 1;
    END IF;
    IF grupo IS NOT NULL THEN
      SELECT * INTO f FROM "ZUVRA_PEC"."FIM_CADEIA"(empresa, ano, tipo, grupo);
      IF entradas <> '{}' OR abatidos <> '{}' OR f.saldo <> 0 THEN
        planos := jsonb_build_array(jsonb_build_array(grupo, f.numero + 1, f.saldo + entradas_total - abatidos_total));
      END IF;
    END IF;
  END IF;
  IF jsonb_array_length(planos) = 0 THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
      'ORA-20003: Não há movimento de gado (entradas, abates ou saldo anterior) da empresa %s '
      'no dia %s para o abate %s; nenhum boletim foi gerado.', empresa_texto, dia_texto, tipo_nome);
  END IF;

  FOR p IN SELECT v.value FROM jsonb_array_elements(planos) WITH ORDINALITY v ORDER BY v.ordinality LOOP
    id := nextval('"ZUVRA_PEC"."SQ_BOLETIM_ABATE"');
    INSERT INTO "ZUVRA_PEC"."BOLETIM_ABATE" ("ID_BOLETIM_ABATE", "CODIGO_EMPRESA", "DATA", "NUMERO", "ANO",
        "ID_GRUPO_ESPECIE", "AGRUPADO_GRUPO_ESPECIE", "TIPO_ABATE", "SALDO_PROXIMO_BOLETIM")
      VALUES (id, empresa, dia, CAST(p ->> 1 AS numeric), ano, CAST(p ->> 0 AS numeric), agrupado, tipo,
              CAST(p ->> 2 AS numeric));
    boletins := boletins || jsonb_build_object(
      CASE WHEN agrupado = 1 THEN CAST(trim_scale(CAST(p ->> 0 AS numeric)) AS text) ELSE '-1' END, id);
  END LOOP;

  -- Accounting posting per bulletin and species; a species without both
  -- accounts refuses the whole generation, its reasons in the DETAIL.
  SELECT PRM."CTB_ONLINE" INTO ctb FROM "ZUVRA_PEC"."PARAMETROS" PRM WHERE PRM."CODIGO_EMPRESA" = empresa LIMIT 1;
  IF ctb = 1 THEN
    FOR r IN SELECT * FROM jsonb_to_recordset(linhas) AS A(ordem integer, seq numeric, nota numeric, serie text,
                grupo numeric, especie numeric, especie_desc text, quantidade numeric, valor_total numeric)
    LOOP
      chave_especie := CAST(trim_scale(COALESCE(r.especie, 0)) AS text);
      conta := contas -> chave_especie;
      IF conta IS NULL THEN
        SELECT jsonb_build_array(COALESCE(C."CONTA_DEBITO", ''), COALESCE(C."CONTA_CREDITO", '')) INTO conta
          FROM "ZUVRA_FIS"."CONTA_CONTABIL_ESPECIE" C
         WHERE C."CODIGO_EMPRESA" = empresa AND C."ID_ESPECIE_GADO" = r.especie LIMIT 1;
        conta := COALESCE(conta, '["", ""]');
        contas := contas || jsonb_build_object(chave_especie, conta);
      END IF;
      IF conta ->> 0 = '' OR conta ->> 1 = '' THEN
        chave := CAST(trim_scale(r.seq) AS text) || '|' || chave_especie;
        IF NOT chave = ANY (vistos) THEN
          vistos := vistos || chave;
          falta := CASE WHEN conta ->> 0 = '' AND conta ->> 1 = '' THEN 'de débito e de crédito'
                        WHEN conta ->> 0 = '' THEN 'de débito' ELSE 'de crédito' END;
          razoes := razoes || jsonb_build_array(jsonb_build_array(empresa, dia_numero, r.seq,
            COALESCE(r.especie_desc, ''),
            format('NF %s/%s', CAST(trim_scale(COALESCE(r.nota, 0)) AS text), COALESCE(r.serie, '')),
            format('Espécie %s sem conta contábil %s cadastrada para a empresa %s (contabilização do abate de %s).',
                   COALESCE(r.especie_desc, ''), falta, empresa_texto, dia_texto)));
        END IF;
        CONTINUE;
      END IF;
      bol := COALESCE(CAST(boletins ->> (CASE WHEN agrupado = 1 THEN CAST(trim_scale(COALESCE(r.grupo, 0)) AS text)
                                              ELSE '-1' END) AS numeric), 0);
      chave := CAST(trim_scale(bol) AS text) || '|' || chave_especie;
      lancamentos := lancamentos || jsonb_build_object(chave, jsonb_build_array(bol, COALESCE(r.especie, 0),
        COALESCE(r.especie_desc, ''),
        COALESCE(CAST(lancamentos -> chave ->> 3 AS numeric), 0) + COALESCE(r.quantidade, 0),
        COALESCE(CAST(lancamentos -> chave ->> 4 AS numeric), 0) + COALESCE(r.valor_total, 0)));
    END LOOP;
    IF jsonb_array_length(razoes) > 0 THEN
      RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
        'ORA-20100: CTB_ONLINE - Contabilização do abate de %s da empresa %s não realizada: '
        'configuração contábil incompleta (%s inconsistência(s)).', dia_texto, empresa_texto, jsonb_array_length(razoes)),
        DETAIL = CAST(razoes AS text);
    END IF;
    FOR p IN SELECT v.value FROM jsonb_each(lancamentos) v
              ORDER BY CAST(v.value ->> 0 AS numeric), CAST(v.value ->> 1 AS numeric)
    LOOP
      CONTINUE WHEN CAST(p ->> 0 AS numeric) = 0;
      conta := contas -> CAST(trim_scale(CAST(p ->> 1 AS numeric)) AS text);
      INSERT INTO "ZUVRA_FIS"."LANCAMENTO_CONTABIL" ("ID_LANCAMENTO_CONTABIL", "CODIGO_EMPRESA", "DATA",
          "ID_BOLETIM_ABATE", "ID_ESPECIE_GADO", "CONTA_DEBITO", "CONTA_CREDITO", "QUANTIDADE", "VALOR", "HISTORICO")
        VALUES (nextval('"ZUVRA_FIS"."SQ_LANCAMENTO_CONTABIL"'), empresa, dia, CAST(p ->> 0 AS numeric),
                CAST(p ->> 1 AS numeric), conta ->> 0, conta ->> 1, CAST(p ->> 3 AS numeric),
                round(CAST(p ->> 4 AS numeric), 2),
                format('ABATE %s - %s - %s CAB.', dia_texto, p ->> 2, "ZUVRA_PEC"."TEXTO_NUMERO"(CAST(p ->> 3 AS numeric))));
    END LOOP;
  END IF;
END
$fn$)";

// EXCLUIR_LANCAMENTOS(id_boletim_abate): the bulletin's accounting postings,
// removed in the caller's transaction (the one that deletes the bulletin).
const char* const kExcluirLancamentos = R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.EXCLUIR_LANCAMENTOS"(
  p_boletim text)
RETURNS void LANGUAGE plpgsql VOLATILE SECURITY INVOKER SET search_path = pg_catalog, pg_temp AS $fn$
BEGIN
  IF p_boletim IS NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = 'ORA-20001: Informe o boletim de abate.';
  END IF;
  DELETE FROM "ZUVRA_FIS"."LANCAMENTO_CONTABIL" L WHERE L."ID_BOLETIM_ABATE" = COALESCE({NUM_BOLETIM}, 0);
END
$fn$)";

// Replaces the named markers of a function template with SQL fragments. A marker that the text
// lacks changes nothing, so one routine serves all the templates. No fragment contains a marker
// itself, so the replacements can run in any order, and the '{}' literals and the {1,2} repeat
// counts of the SQL match none of them. The fragments land inside $fn$ bodies, where their single
// quotes need no doubling. A marker added to a template needs its replacement here, or it reaches
// the server as it stands.
QString filled(const char* text)
{
    // The templates hold accented message texts such as "Próprio" and "não", so they must be
    // decoded as UTF-8. The constant fragments put in below are plain ASCII, for which
    // QLatin1String is enough.
    QString s = QString::fromUtf8(text);
    // Fills both halves of ABATE_DO_DIA at once, since replace() changes every occurrence. These
    // are inner joins: an invoice without a matching settlement, lot, price or city yields no row.
    s.replace(QLatin1String("{FROM}"), QLatin1String(kServerAbateFrom));
    // The template goes on with AND CID."UF" = uf in one half and <> uf in the other, so the
    // fragment must end where another condition can follow. The two tests exclude each other,
    // which keeps a row from being counted in both halves.
    s.replace(QLatin1String("{WHERE}"), QLatin1String(kAbateWhere));
    // The fragment is a whole literal with its own E prefix and quotes, so the marker stands bare
    // as the second argument of btrim. A slaughter kind given as " t " is thus read as T, and one
    // of spaces only becomes empty and falls back to P.
    s.replace(QLatin1String("{BLANKS}"), QLatin1String(kServerBlanks));
    // Each number fragment names a parameter of the function it goes into, so renaming p_agrupado
    // in the template means renaming it here. The expression gives NULL for text that is not a
    // number: "1" is read as 1, while "1,0" is NULL because of the comma. For this flag NULL keeps
    // the default 0 (ungrouped), whereas a number other than 0 or 1 raises ORA-20001.
    s.replace(QLatin1String("{NUM_AGRUPADO}"), serverNumber("p_agrupado"));
    // Used only when p_data does not start with a DD/MM/YYYY date. The number then counts days
    // from 30/12/1899 and its fraction is cut off: "43101.75" becomes 43101, which is 01/01/2018
    // at midnight. Text that is no number counts as day 0.
    s.replace(QLatin1String("{NUM_DATA}"), serverNumber("p_data"));
    // Text that is no number becomes company 0 and goes through the same lookup as any other code,
    // which raises ORA-20001 when the company is not registered. A NULL argument is refused
    // earlier, with its own message.
    s.replace(QLatin1String("{NUM_EMPRESA}"), serverNumber("p_empresa"));
    // Belongs to EXCLUIR_LANCAMENTOS. Text that is no number becomes bulletin 0, and the
    // generation skips postings of bulletin 0, so such a call removes none that it wrote. A NULL
    // argument raises ORA-20001 before the delete.
    s.replace(QLatin1String("{NUM_BOLETIM}"), serverNumber("p_boletim"));
    return s;
}

}  // namespace

// Returns the CREATE OR REPLACE statements, helpers before the generation that calls them.
// PL/pgSQL resolves tables and functions when a statement runs, so a missing one shows at the call
// and not at creation. Replacing keeps a function's owner and grants, but PostgreSQL refuses a
// changed result type or renamed parameter until the old function is dropped, and changed argument
// types add an overload beside it. Once created they work as a chain: if FIM_CADEIA gives number
// 12 and balance 30, a day with 100 head entered and 90 slaughtered makes bulletin 13 with balance
// 40.
QStringList serverGenerationStatements()
{
    QStringList out;
    // TEXTO_NUMERO and FIM_CADEIA hold no markers and pass through filled() unchanged. Running all
    // five through it lets a template gain a marker later without a change to this loop.
    for (const char* f : {kTextoNumero, kAbateDoDia, kFimCadeia, kGerar, kExcluirLancamentos})
        out << filled(f);
    return out;
}

// Reads the DETAIL of the ORA-20100 error that GERAR_BOLETIM_ABATE raises when species lack
// accounts. The result is all or nothing: std::nullopt means that the text is not such a list, as
// with an empty detail or that of another error, so the caller can tell this from a list that was
// read. An empty JSON array gives an empty vector, though the server raises the error only with at
// least one reason.
std::optional<std::vector<state::Inconsistencia>> serverReasons(const QString& detail)
{
    const QJsonDocument doc = QJsonDocument::fromJson(detail.toUtf8());
    // A failed parse leaves a null document, for which isArray() is false too, so broken JSON and
    // a JSON object both end here.
    if (!doc.isArray())
        return std::nullopt;
    std::vector<state::Inconsistencia> out;
    for (const QJsonValue& item : doc.array()) {
        // An item that is not an array converts to an empty one, so the size check below rejects
        // it as well.
        const QJsonArray f = item.toArray();
        // The six fields are those of the jsonb_build_array call that fills razoes in
        // GERAR_BOLETIM_ABATE. A field added there must be added here too, otherwise the whole
        // list is refused.
        if (f.size() != 6)
            return std::nullopt;
        out.push_back({f[0].toDouble(), f[1].toDouble(), QVariant(f[2].toDouble()), f[3].toString(), f[4].toString(),
                       f[5].toString()});
    }
    return out;
}

}  // namespace hostdb
