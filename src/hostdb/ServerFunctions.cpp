#include "hostdb/ServerFunctions.h"

#include "hostdb/Packages.h"

namespace hostdb {

const char* const kServerBlanks = R"(E' \t\n\r\f\v')";

// The joins of a day's slaughter rows, as the routines of the embedded
// database join them: the day's entry invoices drive, everything else is
// found by key.
const char* const kServerAbateFrom = R"(
  FROM "ZUVRA_MAT"."NOTA_ENTRADA" NE
  JOIN "ZUVRA_PEC"."ACERTO_NOTA_FISCAL" ANF ON ANF."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
  JOIN "ZUVRA_PEC"."ACERTO" AC ON AC."ID_ACERTO" = ANF."ID_ACERTO"
  JOIN "ZUVRA_PEC"."ORDEM_COMPRA_GADO" OC ON OC."ID_ORDEM_COMPRA_GADO" = AC."ID_ORDEM_COMPRA_GADO"
  JOIN "ZUVRA_PEC"."ACERTO_LOTE" AL ON AL."ID_ACERTO" = AC."ID_ACERTO"
  JOIN "ZUVRA_PEC"."LOTE_ABATE" LTA ON LTA."ID_LOTE_ABATE" = AL."ID_LOTE_ABATE" AND LTA."ID_ORDEM_COMPRA_GADO" = OC."ID_ORDEM_COMPRA_GADO"
  JOIN "ZUVRA_PEC"."ITEM_ESPECIE_NOTA" IT ON IT."SEQUENCIAL_NOTA_ENTRADA" = NE."SEQUENCIAL_NOTA_ENTRADA"
  JOIN "ZUVRA_PEC"."ESPECIE_GADO" ES ON ES."ID_ESPECIE_GADO" = IT."ID_ESPECIE_GADO"
  JOIN "ZUVRA_PEC"."GRUPO_ESPECIE" GR ON GR."ID_GRUPO_ESPECIE" = ES."ID_GRUPO_ESPECIE"
  JOIN "ZUVRA_PEC"."LOTE_ABATE_PRECO" LAP ON LAP."ID_LOTE_ABATE" = LTA."ID_LOTE_ABATE" AND LAP."ID_ESPECIE_GADO_NOTA" = IT."ID_ESPECIE_GADO"
  JOIN "ZUVRA_PEC"."PROPRIEDADE_RURAL" PPD ON PPD."ID_PROPRIEDADE_RURAL" = NE."ID_PROPRIEDADE_RURAL"
  JOIN "ZUVRA_FIN"."CEP" CEP ON CEP."CEP" = PPD."CEP"
  JOIN "ZUVRA_FIN"."CIDADE" CID ON CID."ID_CIDADE" = CEP."CODIGO_CIDADE")";

QString serverNumber(const char* arg)
{
    return QStringLiteral("CASE WHEN btrim(%1, %2) ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][-+]?[0-9]+)?$' "
                          "THEN CAST(btrim(%1, %2) AS numeric) END")
        .arg(QLatin1String(arg), QLatin1String(kServerBlanks));
}

namespace {

// The session's user as the routines see it (see serverIdentityStatements).
QString sessionUser()
{
    return QStringLiteral(R"("ZUVRA"."USUARIO_SESSAO"())");
}

// Who the session is. The application user is the login: ZUVRA.USUARIO's
// user whose name is the login's, compared without regard to case. Only a
// session of the owner of the schema ZUVRA (or a superuser), which holds
// every right anyway, acts as the user the client names in the setting
// zuvra.user (the owner's tools and tests; the host's own --user on a file).
QStringList serverIdentityStatements()
{
    QStringList out;
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."SESSAO_DO_DONO"()
RETURNS boolean LANGUAGE sql STABLE SET search_path = pg_catalog AS $fn$
  SELECT COALESCE((SELECT pg_has_role(session_user, N.nspowner, 'MEMBER')
                     FROM pg_namespace N WHERE N.nspname = 'ZUVRA'), false)
$fn$)");
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."USUARIO_SESSAO"()
RETURNS text LANGUAGE sql STABLE SET search_path = pg_catalog AS $fn$
  SELECT CASE WHEN "ZUVRA"."SESSAO_DO_DONO"()
                   AND NULLIF(upper(btrim(current_setting('zuvra.user', true), %1)), '') IS NOT NULL
              THEN upper(btrim(current_setting('zuvra.user', true), %1))
              ELSE (SELECT U."USUARIO" FROM "ZUVRA"."USUARIO" U
                     WHERE upper(U."USUARIO") = upper(CAST(session_user AS text))
                     ORDER BY U."USUARIO" LIMIT 1) END
$fn$)")
               .arg(QLatin1String(kServerBlanks));
    return out;
}

// A permission flag of the session's user for a program (the bulletin
// program when none is named): 1 forbids, and so does an unknown or inactive
// user or a program without a permission row.
QString permissionFlag(const char* column)
{
    return QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."PKG_ZUVRA.GET_%1"(programa text DEFAULT NULL)
RETURNS numeric LANGUAGE sql STABLE AS $fn$
  SELECT COALESCE((SELECT CASE WHEN P."%1" = 1 THEN 1 WHEN P."%1" IS NULL THEN 1 ELSE 0 END
                     FROM "ZUVRA"."PERMISSAO_USUARIO" P
                     JOIN "ZUVRA"."USUARIO" U ON U."USUARIO" = P."USUARIO" AND U."ATIVO" = 1
                    WHERE P."USUARIO" = %2 AND P."PROGRAMA" = COALESCE(%3, %4)), 1)
$fn$)")
        .arg(QLatin1String(column), sessionUser(), serverNumber("programa"))
        .arg(kProgramaBoletim);
}

}  // namespace

QStringList serverFunctionStatements()
{
    QStringList out = serverIdentityStatements();
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."PKG_ZUVRA.GET_EMPRESA"()
RETURNS numeric LANGUAGE sql STABLE AS $fn$
  SELECT CAST(NULLIF(current_setting('zuvra.empresa', true), '') AS numeric)
$fn$)");
    for (const char* flag : {"NO_INSERT", "NO_UPDATE", "NO_DELETE"})
        out << permissionFlag(flag);

    // 1 when the session's user (active) may work for the company, else 0.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."PERMISSAO_EMPRESA"(empresa text)
RETURNS numeric LANGUAGE sql STABLE AS $fn$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM "ZUVRA"."USUARIO_EMPRESA" G
                             JOIN "ZUVRA"."USUARIO" U ON U."USUARIO" = G."USUARIO" AND U."ATIVO" = 1
                            WHERE G."USUARIO" = %1 AND G."CODIGO_EMPRESA" = %2)
              THEN 1 ELSE 0 END
$fn$)")
               .arg(sessionUser(), serverNumber("empresa"));

    // The text a plant user reads for an error: an application error's own
    // words (without its code and the call-stack lines after it), a known
    // server code's message, or the text as it came.
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA"."PKG_ERRO.MENSAGEM_ERRO"(texto text)
RETURNS text LANGUAGE plpgsql STABLE AS $fn$
DECLARE
  t text := btrim(texto, %1);
  m text[];
  codigo integer;
  msg text;
BEGIN
  IF t IS NULL OR t = '' THEN
    RETURN NULL;
  END IF;
  m := regexp_match(t, 'ORA-([0-9]{5})');
  IF m IS NULL THEN
    RETURN t;
  END IF;
  codigo := CAST(m[1] AS integer);
  IF codigo BETWEEN 20000 AND 20999 THEN
    msg := substr(t, strpos(t, 'ORA-' || m[1]) + 9);
    IF left(msg, 1) = ':' THEN
      msg := substr(msg, 2);
    END IF;
    msg := btrim(regexp_replace(msg, 'ORA-[0-9]{5}.*$', ''), %1);
    RETURN CASE WHEN msg = '' THEN t ELSE msg END;
  END IF;
  SELECT E."MENSAGEM" INTO msg FROM "ZUVRA"."ERRO_ORACLE" E WHERE E."CODIGO" = codigo;
  RETURN COALESCE(NULLIF(msg, ''), t);
END
$fn$)")
               .arg(QLatin1String(kServerBlanks));

    // Carried balance of the bulletin of company, year, number, kind and
    // species group; number 0 is, per group, the year before's last. Without
    // a group the other four must identify one bulletin (ORA-20005).
    out << QStringLiteral(R"(CREATE OR REPLACE FUNCTION "ZUVRA_PEC"."PKG_BOLETIM_ABATE.SALDO_PROXIMO_BOLETIM"(
  p_empresa text, p_ano text, p_numero text, tipo_abate text, p_grupo text DEFAULT NULL)
RETURNS numeric LANGUAGE plpgsql STABLE AS $fn$
DECLARE
  empresa numeric := %2;
  ano numeric := %3;
  numero numeric := %4;
  grupo_especie numeric := %5;
  tipo text := COALESCE(NULLIF(upper(btrim(tipo_abate, %1)), ''), 'P');
  achados integer := 0;
  saldo numeric;
  r record;
BEGIN
  IF empresa IS NULL OR ano IS NULL OR numero IS NULL OR (p_grupo IS NOT NULL AND grupo_especie IS NULL) THEN
    RETURN NULL;
  END IF;
  FOR r IN
    SELECT B."SALDO_PROXIMO_BOLETIM" AS valor FROM "ZUVRA_PEC"."BOLETIM_ABATE" B
     WHERE B."CODIGO_EMPRESA" = empresa AND COALESCE(B."TIPO_ABATE", 'P') = tipo
       AND (grupo_especie IS NULL OR B."ID_GRUPO_ESPECIE" = grupo_especie)
       AND ((numero <> 0 AND B."ANO" = ano AND B."NUMERO" = numero)
         OR (numero = 0 AND B."ANO" = ano - 1
             AND B."NUMERO" = (SELECT MAX(U."NUMERO") FROM "ZUVRA_PEC"."BOLETIM_ABATE" U
                                WHERE U."CODIGO_EMPRESA" = empresa AND U."ANO" = ano - 1
                                  AND COALESCE(U."TIPO_ABATE", 'P') = tipo
                                  AND U."ID_GRUPO_ESPECIE" = B."ID_GRUPO_ESPECIE")))
     LIMIT 2
  LOOP
    achados := achados + 1;
    IF achados = 1 THEN
      saldo := r.valor;
    END IF;
  END LOOP;
  IF achados > 1 THEN
    RAISE EXCEPTION USING ERRCODE = 'P0001', MESSAGE = format(
      'ORA-20005: O boletim de abate %s/%s da empresa %s (abate %s) existe em mais de um grupo de espécie; '
      'informe o grupo de espécie a SALDO_PROXIMO_BOLETIM.',
      lpad(CAST(trunc(numero) AS bigint)::text, greatest(3, length(CAST(trunc(numero) AS bigint)::text)), '0'),
      CAST(trunc(ano) AS bigint), trim_scale(empresa), tipo);
  END IF;
  RETURN saldo;
END
$fn$)")
               .arg(QLatin1String(kServerBlanks), serverNumber("p_empresa"), serverNumber("p_ano"), serverNumber("p_numero"), serverNumber("p_grupo"));
    return out;
}

}  // namespace hostdb
