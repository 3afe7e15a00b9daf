// The "ORA" schema on the server: the few functions and operators through
// which the server's writer gives Oracle's answers where PostgreSQL's own
// differ. Installed once per database (idempotent), under an advisory lock so
// that two sessions installing at once do not collide.

#include "platform/db/postgresql/PgDriver.h"

namespace db::postgresql {

// Bumped, here and in "DIALECT_VERSION" below, whenever the text changes:
// sessions reinstall an older one.
const int kDialectVersion = 1;

// The text is constant and takes no parameters, so installDialect() can pass it whole to
// command(), which sends it through one PQexec. That caller wraps it in BEGIN and COMMIT unless a
// transaction is already open, so a failing statement leaves no half-installed schema, and the
// advisory lock lasts until that transaction ends. The version is checked before the lock is
// taken, so a session that waited runs the text again over a finished install: each statement must
// stay repeatable. If the number in "DIALECT_VERSION" lagged behind kDialectVersion, connect()
// would go on refusing the database even after an install.
const char* dialectSql()
{
    // Order matters: orafce comes before the bodies that call oracle.*, the two-argument SUBSTR
    // before the three-argument one built on it, and the functions before their operators. CREATE
    // OPERATOR has no OR REPLACE, hence the to_regoperator checks. SUBSTR('ABCDE', -2) starts at 5
    // - 2 + 1 = 4 and gives 'DE'; -7 reaches before the start and gives NULL. In DAYS_BETWEEN a
    // plain minus would find the "ORA" operator first and call the function itself without end; 36
    // hours give 129600 / 86400 = 1.5. OPERATOR() binds looser than *, so the days become an
    // interval before they are added.
    return R"SQL(
SELECT pg_advisory_xact_lock(1329811777);
CREATE EXTENSION IF NOT EXISTS orafce;
CREATE SCHEMA IF NOT EXISTS "ORA";

-- A number as Oracle writes it without a model: no trailing zeros, no
-- leading zero before the point (".5", "-.25", "2026").
CREATE OR REPLACE FUNCTION "ORA"."TEXT"(numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT regexp_replace(CAST(trim_scale($1) AS text), '^(-?)0\.', '\1.') $$;
CREATE OR REPLACE FUNCTION "ORA"."TEXT"(text) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT $1 $$;
CREATE OR REPLACE FUNCTION "ORA"."TEXT"(timestamp) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT to_char($1, 'DD/MM/YYYY') $$;

-- SUBSTR: position 0 is 1, a negative one counts from the end, a length
-- below 1 or past the end gives NULL.
CREATE OR REPLACE FUNCTION "ORA"."SUBSTR"(s text, p numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT NULLIF(CASE WHEN p >= 0 THEN substr(s, GREATEST(CAST(trunc(p) AS integer), 1))
                      WHEN -trunc(p) > length(s) THEN NULL
                      ELSE substr(s, length(s) + CAST(trunc(p) AS integer) + 1) END, '') $$;
CREATE OR REPLACE FUNCTION "ORA"."SUBSTR"(s text, p numeric, n numeric) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN n < 1 THEN NULL
               ELSE NULLIF(substr("ORA"."SUBSTR"(s, p), 1, CAST(trunc(n) AS integer)), '') END $$;

CREATE OR REPLACE FUNCTION "ORA"."TO_NUMBER"(text) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(NULLIF(btrim($1), '') AS numeric) $$;

-- TO_DATE with Oracle's date masks (orafce); without a mask, the day with
-- or without the time of day.
CREATE OR REPLACE FUNCTION "ORA"."TO_DATE"(s text, mask text) RETURNS timestamp LANGUAGE sql STABLE AS
$$ SELECT CASE WHEN NULLIF(btrim(s), '') IS NULL THEN NULL
               WHEN mask IS NOT NULL THEN oracle.to_date(s, mask)
               WHEN length(btrim(s)) > 10 THEN oracle.to_date(s, 'DD/MM/YYYY HH24:MI:SS')
               ELSE oracle.to_date(s, 'DD/MM/YYYY') END $$;

-- TRUNC and ROUND of a column whose type the statement does not show: the
-- server picks the number's or the date's by the column's type.
CREATE OR REPLACE FUNCTION "ORA"."TRUNC"(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT trunc($1) $$;
CREATE OR REPLACE FUNCTION "ORA"."TRUNC"(numeric, integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT trunc($1, $2) $$;
CREATE OR REPLACE FUNCTION "ORA"."TRUNC"(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT date_trunc('day', $1) $$;
CREATE OR REPLACE FUNCTION "ORA"."TRUNC"(timestamp, text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(oracle.trunc($1, $2) AS timestamp(0)) $$;
CREATE OR REPLACE FUNCTION "ORA"."ROUND"(numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT round($1) $$;
CREATE OR REPLACE FUNCTION "ORA"."ROUND"(numeric, integer) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT round($1, $2) $$;
CREATE OR REPLACE FUNCTION "ORA"."ROUND"(timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(oracle.round($1) AS timestamp(0)) $$;
CREATE OR REPLACE FUNCTION "ORA"."ROUND"(timestamp, text) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT CAST(oracle.round($1, $2) AS timestamp(0)) $$;

-- MOD(x, 0) is x.
CREATE OR REPLACE FUNCTION "ORA"."MOD"(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END $$;

-- Date arithmetic in days: date + n, n + date, date - n, date - date. The
-- bodies name the built-in operators: sessions put "ORA" first in their path.
CREATE OR REPLACE FUNCTION "ORA"."DATE_PLUS"(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT $1 OPERATOR(pg_catalog.+) $2 * interval '1 day' $$;
CREATE OR REPLACE FUNCTION "ORA"."PLUS_DATE"(numeric, timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT $2 OPERATOR(pg_catalog.+) $1 * interval '1 day' $$;
CREATE OR REPLACE FUNCTION "ORA"."DATE_MINUS"(timestamp, numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE AS
$$ SELECT $1 OPERATOR(pg_catalog.-) $2 * interval '1 day' $$;
CREATE OR REPLACE FUNCTION "ORA"."DAYS_BETWEEN"(timestamp, timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE AS
$$ SELECT EXTRACT(EPOCH FROM ($1 OPERATOR(pg_catalog.-) $2)) / 86400 $$;
DO $$
BEGIN
  IF to_regoperator('"ORA".+(timestamp without time zone,numeric)') IS NULL THEN
    CREATE OPERATOR "ORA".+ (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = "ORA"."DATE_PLUS");
  END IF;
  IF to_regoperator('"ORA".+(numeric,timestamp without time zone)') IS NULL THEN
    CREATE OPERATOR "ORA".+ (LEFTARG = numeric, RIGHTARG = timestamp, FUNCTION = "ORA"."PLUS_DATE");
  END IF;
  IF to_regoperator('"ORA".-(timestamp without time zone,numeric)') IS NULL THEN
    CREATE OPERATOR "ORA".- (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = "ORA"."DATE_MINUS");
  END IF;
  IF to_regoperator('"ORA".-(timestamp without time zone,timestamp without time zone)') IS NULL THEN
    CREATE OPERATOR "ORA".- (LEFTARG = timestamp, RIGHTARG = timestamp, FUNCTION = "ORA"."DAYS_BETWEEN");
  END IF;
END $$;

GRANT USAGE ON SCHEMA "ORA" TO PUBLIC;
CREATE OR REPLACE FUNCTION "ORA"."DIALECT_VERSION"() RETURNS integer LANGUAGE sql IMMUTABLE AS
$$ SELECT 1 $$;
)SQL";
}

}  // namespace db::postgresql
