// In-memory tables and lookup fields.

#include "test_dataset_fixture.h"

namespace {

// The filter criteria table: five text fields, no database.
void declareCriteria(db::MemTable& t)
{
    // Declaration order sets the field index, and the test below relies on it: field(1) is CAMPO.
    t.addField(QStringLiteral("CONECTOR"), db::FieldKind::String, 2);
    t.addField(QStringLiteral("CAMPO"), db::FieldKind::String, 30);
    t.addField(QStringLiteral("OPERADOR"), db::FieldKind::String, 15);
    t.addField(QStringLiteral("VALOR1"), db::FieldKind::String, 40);
    t.addField(QStringLiteral("VALOR2"), db::FieldKind::String, 40);
}

TEST(MemTable, DeclaredFieldsAndRowsWithoutDatabase)
{
    db::MemTable t(QStringLiteral("Q_Criterio"));
    declareCriteria(t);
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.fieldNames(), QStringList({"CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"}));
    for (const char* campo : {"NUMERO", "DATA"}) {
        // Each pass appends and posts one row, leaving VALOR1 and VALOR2 unset, so a post does not
        // need every field filled.
        t.append();
        t.fieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
        t.fieldByName(QStringLiteral("CAMPO")).setAsString(QString::fromLatin1(campo));
        t.fieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
        t.post();
    }
    EXPECT_EQ(t.recordCount(), 2);
    t.first();
    EXPECT_EQ(t.field(1).asString(), QStringLiteral("NUMERO"));
    // Moves from the NUMERO row to the DATA row and removes that one, which leaves one row of the
    // two.
    t.next();
    t.remove();
    EXPECT_EQ(t.recordCount(), 1);

    // Cached mode without an update object: apply has nothing to send.
    t.setCachedUpdates(true);
    // The posted row counts as pending even though no database stands behind the table.
    // applyUpdates alone is not the end of the cycle: commitUpdates follows, and only then is the
    // pending state checked to be gone. The row itself stays, so 1 + 1 gives 2.
    t.append();
    t.field(1).setAsString(QStringLiteral("X"));
    t.post();
    EXPECT_TRUE(t.updatesPending());
    t.applyUpdates();
    t.commitUpdates();
    EXPECT_FALSE(t.updatesPending());
    EXPECT_EQ(t.recordCount(), 2);

    t.emptyTable();
    EXPECT_TRUE(t.active());
    EXPECT_TRUE(t.isEmpty());
    t.close();
    t.open();
    EXPECT_TRUE(t.isEmpty()) << "opening creates an empty table";
}

class LookupTest : public DatasetTest {};

TEST_F(LookupTest, LookupFieldReadsAndStoresThroughItsKey)
{
    // The three rows cover the three outcomes of a lookup: a key with a match (DE), a null key,
    // and a key the list lacks (XX).
    ddl("CREATE TABLE LINE (ID NUMBER, LOCALIDADE_UF VARCHAR2(2))");
    exec(QStringLiteral("INSERT INTO LINE VALUES (1, 'DE')"));
    exec(QStringLiteral("INSERT INTO LINE VALUES (2, NULL)"));
    exec(QStringLiteral("INSERT INTO LINE VALUES (3, 'XX')"));

    db::Query places;
    places.setSql({QStringLiteral("SELECT * FROM ("), QStringLiteral("SELECT 'DE' localidade, 'Deste' descr FROM dual"),
                   QStringLiteral("UNION ALL"), QStringLiteral("SELECT 'FE' localidade, 'Fora' descr FROM dual"),
                   QStringLiteral(")")});
    // The list is opened before the dataset that looks into it, so its rows are there for the
    // first read. It is also declared earlier and so destroyed later than lines, which was given a
    // pointer to it.
    places.open();

    db::Query lines;
    lines.setSqlText(QStringLiteral("SELECT * FROM LINE ORDER BY ID"));
    // The arguments after the list name the key field in lines, the key field in places and the
    // field to show. Row 1 holds DE, places pairs DE with Deste, so lk reads Deste although LINE
    // has no such column.
    db::Field& lk = lines.addLookupField(QStringLiteral("LOCALIDADE"), 10, &places, QStringLiteral("LOCALIDADE_UF"),
                                         QStringLiteral("LOCALIDADE"), QStringLiteral("DESCR"));
    lines.addField(QStringLiteral("ID"), db::FieldKind::Float);
    lines.addField(QStringLiteral("LOCALIDADE_UF"), db::FieldKind::String, 2);
    lines.open();
    EXPECT_EQ(lk.role(), db::Field::Role::Lookup);
    EXPECT_EQ(lk.asString(), QStringLiteral("Deste"));
    lines.next();
    EXPECT_TRUE(lk.isNull()) << "null key";
    lines.next();
    EXPECT_TRUE(lk.isNull()) << "key not in the list";

    // Choosing a value stores the matching key.
    lines.edit();
    lk.setAsString(QStringLiteral("Fora"));
    EXPECT_EQ(lines.fieldByName(QStringLiteral("LOCALIDADE_UF")).asString(), QStringLiteral("FE"));
    EXPECT_EQ(lk.asString(), QStringLiteral("Fora"));
    EXPECT_THROW(lk.setAsString(QStringLiteral("Nenhum")), db::Error);
    lines.post();
    EXPECT_EQ(lk.asString(), QStringLiteral("Fora"));
}

}  // namespace
