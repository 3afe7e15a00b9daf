// Query results: fields and their kinds, names and values, navigation,
// locate and lookup, declared fields.

#include "test_dataset_fixture.h"

namespace {

// Gives each test the three ITEM rows and a closed query q over them. Tests open q themselves,
// which lets them change the statement, declare fields or add lookups first.
class QueryTest : public DatasetTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: createItems needs its open handle and the attached
        // database.
        DatasetTest::SetUp();
        createItems();
        q.objectName = QStringLiteral("Q_Items");
        q.setSqlText(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
    }
    db::Query q;
};

TEST_F(QueryTest, FieldsTakeNamesAndKindsFromTheResult)
{
    // Unquoted names come back in upper case whatever the statement wrote, so name and dbl become
    // NAME and DBL, while the quoted alias keeps its case. The last two columns are expressions
    // with no declared column type, yet they must still get a kind: Float for the product, String
    // for the joined text.
    q.setSql({QStringLiteral("SELECT ID, name, QTY, DT, NOTE, QTY * 2 dbl, NAME || 'x' \"Mixed Alias\""),
              QStringLiteral("FROM ITEM ORDER BY ID")});
    q.open();
    EXPECT_EQ(q.fieldNames(), QStringList({"ID", "NAME", "QTY", "DT", "NOTE", "DBL", "Mixed Alias"}));
    const db::FieldKind kinds[] = {db::FieldKind::Float,  db::FieldKind::String,   db::FieldKind::Float,
                                   db::FieldKind::DateTime, db::FieldKind::Memo,   db::FieldKind::Float,
                                   db::FieldKind::String};
    for (int i = 0; i < q.fieldCount(); ++i) {
        EXPECT_EQ(q.field(i).kind(), kinds[i]) << q.field(i).fieldName().toStdString();
        EXPECT_EQ(q.field(i).index(), i);
    }
    // The size is taken from the column's declaration, VARCHAR2(30).
    EXPECT_EQ(q.fieldByName(QStringLiteral("NAME")).size(), 30);
    // Comparing addresses proves that the search by name, in another case, returns the very field
    // object at index 6.
    EXPECT_EQ(&q.fieldByName(QStringLiteral("mixed alias")), &q.field(6));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("NOTE")).isBlob());
}

TEST_F(QueryTest, MissingFieldErrorNamesFieldAndDataset)
{
    q.open();
    // findField reports a missing name with nullptr, for callers that can do without the field;
    // fieldByName throws, and its message names both the field and the query.
    EXPECT_EQ(q.findField(QStringLiteral("NOPE")), nullptr);
    try {
        q.fieldByName(QStringLiteral("NOPE"));
        FAIL();
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'NOPE'"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("'Q_Items'"))) << e.what();
    }
    EXPECT_THROW(q.field(99), db::Error);
}

TEST_F(QueryTest, ValueConversions)
{
    q.open();
    // The references are taken once and follow the current row: after each next() the same objects
    // read the new row's values.
    const db::Field& name = q.fieldByName(QStringLiteral("NAME"));
    const db::Field& qty = q.fieldByName(QStringLiteral("QTY"));
    const db::Field& dt = q.fieldByName(QStringLiteral("DT"));
    // Row 1: QTY 10, DT a day.
    EXPECT_EQ(qty.asString(), QStringLiteral("10"));
    // The value 46023 has no fraction, so only the date is shown. Row 2 holds 46023 + 1.5, one day
    // later at noon, and shows the time as well.
    EXPECT_EQ(dt.asString(), QStringLiteral("01/01/2026"));
    EXPECT_EQ(dt.asDateTime(), day1);
    q.next();
    // Row 2: QTY 20.5, DT with a time of day.
    EXPECT_EQ(qty.asString(), QStringLiteral("20,5"));
    EXPECT_EQ(qty.asInteger(), 21);  // half away from zero
    EXPECT_EQ(qty.asFloat(), 20.5);
    EXPECT_EQ(dt.asString(), QStringLiteral("02/01/2026 12:00:00"));
    // displayFormat affects displayText only; asString keeps its own form. The pattern is written
    // with a point, but the result has a decimal comma: 20.5 shows as 20,50.
    q.fieldByName(QStringLiteral("QTY")).displayFormat = QStringLiteral("##0.00");
    EXPECT_EQ(qty.displayText(), QStringLiteral("20,50"));
    q.fieldByName(QStringLiteral("DT")).displayFormat = QStringLiteral("dd/mm");
    EXPECT_EQ(dt.displayText(), QStringLiteral("02/01"));
    EXPECT_EQ(name.asString(), QStringLiteral("Vaca"));
    EXPECT_THROW(name.asFloat(), db::Error);
    q.next();
    // Row 3: nulls.
    EXPECT_TRUE(qty.isNull());
    EXPECT_TRUE(dt.isNull());
    // A null reads as empty text and as 0, so a caller that must tell null from a real zero has to
    // ask isNull().
    EXPECT_EQ(qty.asString(), QString());
    EXPECT_EQ(qty.displayText(), QString());
    EXPECT_EQ(qty.asFloat(), 0.0);
    EXPECT_EQ(qty.asInteger(), 0);
}

TEST_F(QueryTest, NavigationBoundaries)
{
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(q.bof());
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 1);

    QStringList walk;
    // eof turns true only when next() fails to leave the last row, not on arriving there.
    // Otherwise this usual loop would skip Novilho.
    for (q.first(); !q.eof(); q.next())
        walk << q.fieldByName(QStringLiteral("NAME")).asString();
    EXPECT_EQ(walk, QStringList({"Boi", "Vaca", "Novilho"}));
    EXPECT_EQ(q.recNo(), 3);  // stays on the last row at the end

    // Unlike arriving by next(), last() sets eof at once. Stepping back with prior() clears it and
    // lands on row 2.
    q.last();
    EXPECT_TRUE(q.eof());
    q.prior();
    EXPECT_FALSE(q.eof());
    EXPECT_EQ(q.recNo(), 2);
    // moveBy returns the distance really moved. From row 2, -5 stops at row 1 and gives -1; from
    // there, 5 stops at row 3 and gives 2. Running into a boundary sets bof or eof.
    EXPECT_EQ(q.moveBy(-5), -1);
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.moveBy(5), 2);
    EXPECT_TRUE(q.eof());
    q.setRecNo(2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), 2);

    q.close();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_THROW(q.next(), db::Error);

    // An empty result is open but has no current row: bof and eof are both true, recNo is 0, and
    // fields read as null instead of throwing.
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM WHERE 1 = 0"));
    q.open();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    EXPECT_TRUE(q.bof());
    EXPECT_EQ(q.recNo(), 0);
    EXPECT_TRUE(q.fieldByName(QStringLiteral("NAME")).isNull());
}

TEST_F(QueryTest, LocateAndLookup)
{
    q.open();
    struct Case {
        QString fields;
        std::vector<db::Value> values;
        db::LocateOptions opt;
        int expectedId;  // 0: not found
    };
    // In the options the first flag ignores case and the second accepts a beginning of the text,
    // so Nov finds Novilho only with the second. Several names are separated by semicolons, with a
    // blank allowed, and each must match its value: ID 2 with Boi fails. A null value finds the
    // row whose QTY is null.
    const Case cases[] = {
        {"NAME", {QStringLiteral("Vaca")}, {}, 2},
        {"name", {QStringLiteral("vaca")}, {}, 0},
        {"NAME", {QStringLiteral("vaca")}, {true, false}, 2},
        {"NAME", {QStringLiteral("Nov")}, {false, true}, 3},
        {"NAME", {QStringLiteral("nov")}, {true, true}, 3},
        {"NAME", {QStringLiteral("Nov")}, {}, 0},
        {"ID;NAME", {2.0, QStringLiteral("Vaca")}, {}, 2},
        {"ID; NAME", {2.0, QStringLiteral("Boi")}, {}, 0},
        {"QTY", {db::Value()}, {}, 3},
        {"QTY", {20.5}, {}, 2},
        {"DT", {day1}, {}, 1},
    };
    for (const Case& c : cases) {
        // Starting each case from row 1 makes the check for an unmoved position meaningful. The DT
        // case expects row 1 itself, so the search must include the row it starts on.
        q.setRecNo(1);
        const bool found = q.locate(c.fields, c.values, c.opt);
        EXPECT_EQ(found, c.expectedId != 0) << c.fields.toStdString();
        if (c.expectedId)
            EXPECT_EQ(q.fieldByName(QStringLiteral("ID")).asInteger(), c.expectedId) << c.fields.toStdString();
        else
            EXPECT_EQ(q.recNo(), 1) << "a failed locate does not move";
    }
    // One value for two fields and an unknown field name are errors, not a plain not-found result.
    EXPECT_THROW(q.locate(QStringLiteral("ID;NAME"), {1.0}), db::Error);
    EXPECT_THROW(q.locate(QStringLiteral("NOPE"), {1.0}), db::Error);

    // lookup returns the value in an optional, so a missing key (ID 4) differs from a value found.
    // The position is still row 1 from the last case of the loop.
    auto r = q.lookup(QStringLiteral("ID"), {3.0}, QStringLiteral("NAME"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->toString(), QStringLiteral("Novilho"));
    EXPECT_FALSE(q.lookup(QStringLiteral("ID"), {4.0}, QStringLiteral("NAME")).has_value());
    EXPECT_EQ(q.recNo(), 1) << "lookup does not move";
}

// Any row read in place (what grids and lists do): no move, no event; the
// edit buffer for the current row while editing; lookups resolved per row;
// positions follow inserted and hidden rows.
TEST_F(QueryTest, ValueAtReadsAnyRowInPlace)
{
    db::MemTable kinds;
    kinds.addField(QStringLiteral("NAME"), db::FieldKind::String, 20);
    kinds.addField(QStringLiteral("DESCR"), db::FieldKind::String, 20);
    kinds.open();
    for (const auto& [n, d] : {std::pair{"Boi", "Macho"}, std::pair{"Vaca", "Fêmea"}}) {
        kinds.append();
        kinds.fieldByName(QStringLiteral("NAME")).setAsString(QString::fromUtf8(n));
        kinds.fieldByName(QStringLiteral("DESCR")).setAsString(QString::fromUtf8(d));
        kinds.post();
    }
    // The same field name serves as key on both sides: q's NAME is searched in kinds and DESCR is
    // shown. Novilho has no entry there, so its KIND stays empty.
    const db::Field& kind = q.addLookupField(QStringLiteral("KIND"), 20, &kinds, QStringLiteral("NAME"),
                                             QStringLiteral("NAME"), QStringLiteral("DESCR"));
    q.open();
    db::Field& name = q.fieldByName(QStringLiteral("NAME"));
    db::Field& qty = q.fieldByName(QStringLiteral("QTY"));
    const db::Field& dt = q.fieldByName(QStringLiteral("DT"));
    qty.displayFormat = QStringLiteral("##0.00");
    q.setRecNo(2);
    // The counter is attached after setRecNo(2), so that move is not counted and any later
    // increase would come from the reads being tested.
    int scrolls = 0;
    q.afterScroll = [&](db::Dataset&) { ++scrolls; };

    struct Case {
        int rec;
        const char *name, *qty, *qtyShown, *dt, *kind;
    };
    const Case cases[] = {
        {1, "Boi", "10", "10,00", "01/01/2026", "Macho"},
        {2, "Vaca", "20,5", "20,50", "02/01/2026 12:00:00", "Fêmea"},
        {3, "Novilho", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        EXPECT_EQ(q.asStringAt(c.rec, name), QString::fromUtf8(c.name));
        EXPECT_EQ(q.asStringAt(c.rec, qty), QString::fromUtf8(c.qty));
        EXPECT_EQ(q.displayTextAt(c.rec, qty), QString::fromUtf8(c.qtyShown));
        EXPECT_EQ(q.asStringAt(c.rec, dt), QString::fromUtf8(c.dt));
        EXPECT_EQ(q.displayTextAt(c.rec, kind), QString::fromUtf8(c.kind));
    }
    EXPECT_EQ(q.valueAt(2, qty).toDouble(), 20.5);
    EXPECT_EQ(q.valueAt(1, dt).toDouble(), day1);
    // Row 3 exists but its QTY is null, while 0, 4 and -1 lie outside the result. All four give an
    // invalid value, so callers cannot use it to tell a null from a missing row.
    for (int rec : {3, 0, 4, -1})
        EXPECT_FALSE(q.valueAt(rec, qty).isValid()) << rec;
    // The field must belong to the dataset being read; a field of kinds is refused although q has
    // a NAME of its own.
    EXPECT_THROW(q.valueAt(1, kinds.fieldByName(QStringLiteral("NAME"))), db::Error);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(q.recNo(), 2);

    // Row 2 is current, so its reads now come from the edit buffer. The lookup follows the
    // unposted name, Boi giving Macho, while row 3 still reads its stored value. cancel() restores
    // Vaca.
    q.edit();
    name.setAsString(QStringLiteral("Boi"));
    EXPECT_EQ(q.asStringAt(2, name), QStringLiteral("Boi"));
    EXPECT_EQ(q.displayTextAt(2, kind), QStringLiteral("Macho"));
    EXPECT_EQ(q.asStringAt(3, name), QStringLiteral("Novilho"));
    q.cancel();
    EXPECT_EQ(q.asStringAt(2, name), QStringLiteral("Vaca"));

    // The blank row counts at once, giving 4 rows, and pushes Vaca from position 2 to 3.
    // Cancelling it must not fire a scroll event either.
    q.insert();  // the new row takes position 2
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_FALSE(q.valueAt(2, name).isValid());
    EXPECT_EQ(q.asStringAt(3, name), QStringLiteral("Vaca"));
    q.cancel();
    EXPECT_EQ(scrolls, 0);

    q.setCachedUpdates(true);
    q.first();
    // With the first row hidden, Vaca moves up to position 1 and position 3 no longer exists.
    // cancelUpdates brings the row back in its old place.
    q.remove();  // hidden until applied: the rest move up
    EXPECT_EQ(q.asStringAt(1, name), QStringLiteral("Vaca"));
    EXPECT_FALSE(q.valueAt(3, name).isValid());
    q.cancelUpdates();
    EXPECT_EQ(q.asStringAt(1, name), QStringLiteral("Boi"));
    // On a closed query valueAt returns an invalid value, whereas next() on a closed query throws.
    q.close();
    EXPECT_FALSE(q.valueAt(1, name).isValid());
}

// Fetched texts share one buffer per block of the result: every kind of
// text comes back whole, and strings handed out stay right however they are
// kept or changed after the query moves on.
TEST_F(QueryTest, FetchedValuesRoundTripAndHandedOutTextsStayIntact)
{
    ddl("CREATE TABLE TXT (ID NUMBER, S VARCHAR2(4000), B BLOB, N INTEGER)");
    // SQLite does not enforce the declared length of 4000, so the text of 40,003 characters is
    // stored whole. Its different ending makes a cut tail visible.
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("fim");
    const QString texts[] = {QStringLiteral("São José do Rio Preto"), QStringLiteral("Açougue 🐂 ½"),
                             QStringLiteral("plain ascii text longer than sixteen bytes"), longText,
                             QStringLiteral("a")};
    // IDs start at 1 like row positions, so texts[i] is expected at position i + 1.
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("INSERT INTO TXT (ID, S) VALUES (:ID, :S)"),
             {{QStringLiteral("ID"), db::ParamType::Float, i + 1}, {QStringLiteral("S"), db::ParamType::String, texts[i]}});
    // Bytes that are not UTF-8 read as replacement characters, as Qt decodes them.
    ddl("INSERT INTO TXT (ID, S, B, N) VALUES (6, CAST(X'41FF42' AS TEXT), X'00FF10', 7)");
    q.setSqlText(QStringLiteral("SELECT ID, S, B, N FROM TXT ORDER BY ID"));
    q.open();
    const db::Field& text = q.fieldByName(QStringLiteral("S"));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(q.asStringAt(i + 1, text), texts[i]) << i;
    q.last();
    // The literal is split because a hex escape takes in every hex digit that follows, and B is
    // one.
    EXPECT_EQ(text.asString(), QString::fromUtf8("A\xFF" "B"));
    // The length of 3 is given explicitly, since the first byte is zero and would otherwise end
    // the array at once.
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).value().toByteArray(), QByteArray("\x00\xFF\x10", 3));
    EXPECT_EQ(q.fieldByName(QStringLiteral("N")).asInteger(), 7);

    q.first();
    // Both strings are read from the same row, and one is then changed. Neither the other copy nor
    // the neighbouring row may notice.
    QString kept = text.asString();
    QString changed = text.asString();
    changed.append(QStringLiteral("!"));
    EXPECT_EQ(q.asStringAt(2, text), texts[1]) << "a change to a handed-out text stays in it";
    db::Value keptValue = q.valueAt(3, text);

    // The update replaces every stored text, so after reopening, a held string that still shows
    // its old content cannot be reading the new result.
    exec(QStringLiteral("UPDATE TXT SET S = 'outro'"));
    q.close();
    q.open();  // the new result must not write over texts still held
    EXPECT_EQ(text.asString(), QStringLiteral("outro"));
    EXPECT_EQ(kept, texts[0]);
    EXPECT_EQ(changed, texts[0] + QStringLiteral("!"));
    EXPECT_EQ(keptValue.toString(), texts[2]);
    kept.append(QStringLiteral(" e mais"));  // sole owner now: may grow in place
    EXPECT_EQ(kept, texts[0] + QStringLiteral(" e mais"));
    EXPECT_EQ(keptValue.toString(), texts[2]);
    EXPECT_EQ(q.asStringAt(2, text), QStringLiteral("outro"));
}

// A result's text blocks start small and grow: texts that fill several
// blocks of different sizes, and one larger than the block it would start,
// all come back whole and in their rows, also after a reopening.
TEST_F(QueryTest, TextsAcrossGrowingBlocksComeBackWhole)
{
    ddl("CREATE TABLE MUITOS (ID NUMBER, S VARCHAR2(4000))");
    // Each text can be worked out from its row number, so a swapped or damaged row is noticed. Row
    // 0 gets its label and 3000 letters a, row 1 gets 90 letters b, and each seventh row is long
    // again.
    auto texto = [](int i) {
        return QStringLiteral("linha %1 ").arg(i) + QString(i % 7 == 0 ? 3000 : 90, QChar(u'a' + i % 26));
    };
    for (int i = 0; i < 400; ++i)
        exec(QStringLiteral("INSERT INTO MUITOS (ID, S) VALUES (:ID, :S)"),
             {{QStringLiteral("ID"), db::ParamType::Float, i}, {QStringLiteral("S"), db::ParamType::String, texto(i)}});
    q.setSqlText(QStringLiteral("SELECT ID, S FROM MUITOS ORDER BY ID"));
    for (int vez = 0; vez < 2; ++vez) {
        q.close();
        q.open();
        const db::Field& s = q.fieldByName(QStringLiteral("S"));
        // n runs in step with the IDs, which start at 0, so it is both the expected row and, after
        // the loop, the row count. That count catches rows missing at the end, which the
        // comparisons alone would not.
        int n = 0;
        for (q.first(); !q.eof(); q.next(), ++n)
            ASSERT_EQ(s.asString(), texto(n)) << "row " << n << ", opening " << vez;
        EXPECT_EQ(n, 400);
    }
}

TEST_F(QueryTest, DeclaredFieldsKeepSettingsAcrossReopenings)
{
    // QTY is the third column of ITEM but gets index 0 because it is declared. It is matched to
    // its column by name, not added beside it, so the total stays 5.
    db::Field& qty = q.addField(QStringLiteral("QTY"), db::FieldKind::Float);
    qty.displayFormat = QStringLiteral("0.0");
    qty.displayLabel = QStringLiteral("Quantidade");
    q.open();
    EXPECT_EQ(q.field(0).fieldName(), QStringLiteral("QTY")) << "declared fields come first";
    EXPECT_EQ(q.fieldCount(), 5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("QTY")).displayText(), QStringLiteral("10,0"));
    q.close();
    // The second statement has other columns in another order. The declared field must remain the
    // same object with its label, so references to it stay valid across statements.
    q.setSqlText(QStringLiteral("SELECT ID, QTY FROM ITEM ORDER BY ID DESC"));
    q.open();
    EXPECT_EQ(&q.fieldByName(QStringLiteral("QTY")), &qty);
    EXPECT_EQ(qty.displayLabel, QStringLiteral("Quantidade"));
    EXPECT_EQ(q.fieldCount(), 2);
    EXPECT_TRUE(qty.isNull());  // ID 3 first

    // A declared field missing from the result fails the opening.
    q.close();
    q.setSqlText(QStringLiteral("SELECT ID FROM ITEM"));
    EXPECT_THROW(q.open(), db::Error);
    EXPECT_FALSE(q.active());
    // The field is found although the query is closed, since declared fields do not depend on a
    // result. Declaring the same name a second time throws.
    EXPECT_EQ(&q.fieldByName(QStringLiteral("QTY")), &qty) << "the declaration survives the failure";
    EXPECT_THROW(q.addField(QStringLiteral("QTY"), db::FieldKind::Float), db::Error);
}

TEST_F(QueryTest, DatabaseErrorsPropagateAndLeaveTheQueryClosed)
{
    // A missing table is reported by the database and arrives as DbError with the query left
    // closed. An alias that is not registered fails as well when the query opens.
    q.setSqlText(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(q.open(), db::DbError);
    EXPECT_FALSE(q.active());
    q.setDatabaseName(QStringLiteral("Other_Base"));
    EXPECT_THROW(q.open(), db::Error);
}

TEST_F(QueryTest, FetchesEveryRowAtOpen)
{
    ddl("CREATE TABLE N (V NUMBER)");
    // One transaction spans the 500 inserts, so SQLite does not commit after each one. The same
    // query is run again and again with only the parameter changed.
    database.startTransaction();
    db::Query ins;
    ins.setSqlText(QStringLiteral("INSERT INTO N (V) VALUES (:V)"));
    for (int i = 0; i < 500; ++i) {
        ins.paramByName(QStringLiteral("V")).setAsFloat(i);
        ins.execSQL();
    }
    database.commit();
    db::Query n;
    n.setSqlText(QStringLiteral("SELECT V FROM N ORDER BY V"));
    n.open();
    EXPECT_EQ(n.recordCount(), 500);
    // Rows stay readable after the table changes underneath.
    exec(QStringLiteral("DELETE FROM N"));
    double sum = 0;
    for (n.first(); !n.eof(); n.next())
        sum += n.field(0).asFloat();
    EXPECT_EQ(sum, 499.0 * 500 / 2);
}

}  // namespace
