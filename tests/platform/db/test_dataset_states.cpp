// States, editing, events (order and silent abort), data-source
// notifications, and writing posted rows at once through an update object.

#include "test_dataset_fixture.h"

namespace {

// Fixture for the dataset tests: one query over the ITEM table plus a shared event log. A test
// opens the query itself, so it can change the SQL, add fields or hook events beforehand. The
// assertions rely on three starting rows: 1 Boi with quantity 10, 2 Vaca with 20,5 and 3 Novilho
// with a null quantity.
class StatesTest : public DatasetTest {
protected:
    void SetUp() override
    {
        DatasetTest::SetUp();
        createItems();
        q.objectName = QStringLiteral("Q_Items");
        // The order by ID makes record numbers predictable: recNo 1 is Boi and recNo 2 is Vaca,
        // which the navigation checks depend on.
        q.setSqlText(QStringLiteral("SELECT * FROM ITEM ORDER BY ID"));
    }
    db::Field& f(const char* name) { return q.fieldByName(QString::fromLatin1(name)); }

    // Records every event into log.
    void traceEvents()
    {
        // rec builds a handler that keeps the bare pointer n. That holds because the names passed
        // are string literals, which outlive the handlers.
        auto rec = [this](const char* n) { return [this, n](db::Dataset&) { log << QString::fromLatin1(n); }; };
        q.beforeOpen = rec("BeforeOpen");
        q.afterOpen = rec("AfterOpen");
        q.afterScroll = rec("AfterScroll");
        q.beforePost = rec("BeforePost");
        q.afterPost = rec("AfterPost");
        q.beforeDelete = rec("BeforeDelete");
        q.afterDelete = rec("AfterDelete");
        q.beforeInsert = rec("BeforeInsert");
        q.afterInsert = rec("AfterInsert");
        q.beforeEdit = rec("BeforeEdit");
        q.afterEdit = rec("AfterEdit");
        q.afterCancel = rec("AfterCancel");
        q.afterClose = rec("AfterClose");
    }
    db::Query q;
    QStringList log;
};

TEST_F(StatesTest, StateMachineAndErrors)
{
    EXPECT_EQ(q.state(), db::DataState::Inactive);
    q.open();
    EXPECT_EQ(q.state(), db::DataState::Browse);
    // Writing a field in Browse must throw, and the message must carry the field name in quotes.
    // FAIL covers the case where nothing is thrown.
    try {
        f("NAME").setAsString(QStringLiteral("x"));
        FAIL() << "set outside edit";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'NAME'"))) << e.what();
    }
    EXPECT_THROW(q.post(), db::Error);

    q.edit();
    EXPECT_EQ(q.state(), db::DataState::Edit);
    f("NAME").setAsString(QStringLiteral("Touro"));
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Touro"));
    // During an edit the field carries both values: asString gives the typed text, oldValue what
    // the row held before. Cancel goes back to the latter.
    EXPECT_EQ(f("NAME").oldValue().toString(), QStringLiteral("Boi"));
    q.cancel();
    EXPECT_EQ(q.state(), db::DataState::Browse);
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Boi"));

    q.edit();
    f("QTY").setAsFloat(11);
    q.post();
    EXPECT_EQ(f("QTY").asFloat(), 11.0);
    EXPECT_EQ(q.recordCount(), 3);

    // Insert places a new row at the current position; cancel takes it away.
    q.setRecNo(2);
    // The new row takes number 2 and pushes Vaca down to 3, so the count is 4 while recNo stays 2.
    // After the cancel, row 2 is Vaca again.
    q.insert();
    EXPECT_EQ(q.state(), db::DataState::Insert);
    EXPECT_EQ(q.recordCount(), 4);
    EXPECT_EQ(q.recNo(), 2);
    EXPECT_TRUE(f("ID").isNull());
    q.cancel();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Vaca"));

    q.append();
    f("ID").setAsInteger(4);
    q.post();
    EXPECT_EQ(q.recNo(), 4);

    // Read-only is switched on from Browse, since it is the start of an edit that is refused here.
    q.setReadOnly(true);
    EXPECT_THROW(q.edit(), db::Error);
    q.setReadOnly(false);
}

TEST_F(StatesTest, EditOnEmptyDatasetInserts)
{
    // The condition 1 = 0 gives an open dataset with its columns but no rows, so there is nothing
    // for edit to work on.
    q.setSqlText(QStringLiteral("SELECT * FROM ITEM WHERE 1 = 0"));
    traceEvents();
    q.open();
    // Opening has already logged its own events; clearing leaves just what edit causes. BeforeEdit
    // must not appear, because the call turns into an insert.
    log.clear();
    q.edit();
    EXPECT_EQ(q.state(), db::DataState::Insert);
    EXPECT_EQ(log, QStringList({"BeforeInsert", "AfterInsert"}));
    EXPECT_EQ(q.recordCount(), 1);
    q.cancel();
    EXPECT_TRUE(q.isEmpty());
    EXPECT_THROW(q.remove(), db::Error);
}

TEST_F(StatesTest, SetAsStringConvertsOrFailsClearly)
{
    q.open();
    q.edit();
    struct Case {
        const char* field;
        QString text;
        QString stored;  // asString afterwards; empty = null
        bool fails;
    };
    // A dot groups thousands and a comma starts the decimals. So "1.234,5" is stored as 1234,5 and
    // "1.234" as 1234, while "1.23,5" fails on a two-digit group, "1.2345" on a four-digit one,
    // and "1234.567,5" on a first group that is too long. Empty text is accepted and stores null.
    const Case cases[] = {
        {"QTY", "12,5", "12,5", false},
        {"QTY", "", "", false},
        {"QTY", "abc", "", true},
        // As a display format shows a number: thousands separators between
        // groups of three digits of the integer part only.
        {"QTY", "1.234,5", "1234,5", false},
        {"QTY", "-12.345.678", "-12345678", false},
        {"QTY", "1.234", "1234", false},
        {"QTY", "1.23,5", "", true},
        {"QTY", "1.2345", "", true},
        {"QTY", "1234.567,5", "", true},
        {"QTY", ".123", "", true},
        {"DT", "31/12/2025", "31/12/2025", false},
        {"DT", "02/01/2026 08:30:00", "02/01/2026 08:30:00", false},
        {"DT", "31/02/2026", "", true},
        {"DT", "", "", false},
        {"NAME", "", "", false},
        {"NAME", "Boi Gordo", "Boi Gordo", false},
    };
    for (const Case& c : cases) {
        db::Field& fld = f(c.field);
        // The cases share one edit of the same row. Clearing first removes the value of the
        // previous case, so a refused text must leave the field null, as the empty stored column
        // expects.
        fld.clear();
        if (c.fails) {
            try {
                fld.setAsString(c.text);
                ADD_FAILURE() << "accepted " << c.text.toStdString();
            } catch (const db::Error& e) {
                // The message has to name both the refused text and the field, so that a user can
                // tell which entry was wrong.
                EXPECT_TRUE(e.message().contains(c.text)) << e.what();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.field))) << e.what();
            }
        } else {
            fld.setAsString(c.text);
        }
        EXPECT_EQ(fld.asString(), c.stored) << c.field << " " << c.text.toStdString();
        EXPECT_EQ(fld.isNull(), c.stored.isEmpty());
    }
    f("DT").setAsString(QStringLiteral("02/01/2026 08:30"));
    // Dates count in days, so day1 + 1 is 2 January 2026 and 08:30 adds 8.5 / 24 of a day. The
    // text had no seconds; they are read as zero.
    EXPECT_EQ(f("DT").asDateTime(), day1 + 1 + fmt::encodeTime(8, 30, 0));
    // A refusal names the field as the user knows it.
    f("QTY").displayLabel = QStringLiteral("Quantidade");
    try {
        f("QTY").setAsString(QStringLiteral("abc"));
        ADD_FAILURE() << "accepted abc";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("'Quantidade'"))) << e.what();
    }
}

TEST_F(StatesTest, MemoModifiedFlagAndOldNewValues)
{
    q.open();
    db::Field& note = f("NOTE");
    EXPECT_FALSE(note.modified());
    q.edit();
    EXPECT_FALSE(note.modified());
    f("QTY").setAsFloat(10);  // same value again
    EXPECT_EQ(f("QTY").newValue().toDouble(), f("QTY").oldValue().toDouble());
    // The flag follows the act of writing, not a comparison of texts. Calling edit alone does not
    // set it, and cancel resets it.
    note.setAsString(QStringLiteral("first"));  // written, even with the same text
    EXPECT_TRUE(note.modified());
    q.cancel();
    EXPECT_FALSE(note.modified());
    q.insert();
    // An inserted row has no earlier version, so its old values are null.
    EXPECT_TRUE(f("NAME").oldValue().isNull());
    q.cancel();
}

TEST_F(StatesTest, NavigationPostsAChangedRowAndDropsAnUntouchedInsert)
{
    q.open();
    q.edit();
    f("NAME").setAsString(QStringLiteral("Touro"));
    // Leaving a changed row posts it implicitly. Going back with first shows that the change was
    // kept and not cancelled by the move.
    q.next();
    EXPECT_EQ(q.state(), db::DataState::Browse);
    q.first();
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Touro"));

    q.append();
    q.first();
    EXPECT_EQ(q.recordCount(), 3) << "an insert without changes is cancelled";
}

TEST_F(StatesTest, EventOrder)
{
    traceEvents();
    q.open();
    EXPECT_EQ(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
    log.clear();
    q.next();
    EXPECT_EQ(log, QStringList({"AfterScroll"}));
    log.clear();
    q.edit();
    f("QTY").setAsFloat(1);
    q.post();
    EXPECT_EQ(log, QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}));
    log.clear();
    // Insert followed by cancel reports no AfterScroll, whereas the delete below ends with one.
    q.insert();
    q.cancel();
    EXPECT_EQ(log, QStringList({"BeforeInsert", "AfterInsert", "AfterCancel"}));
    log.clear();
    q.remove();
    EXPECT_EQ(log, QStringList({"BeforeDelete", "AfterDelete", "AfterScroll"}));
    log.clear();
    q.close();
    EXPECT_EQ(log, QStringList({"AfterClose"}));
}

TEST_F(StatesTest, AfterInsertGivesKeysBeforeAnyoneTypes)
{
    // The handler runs when the dataset is already in Insert, which is why it may set fields; the
    // same calls in Browse would throw.
    q.afterInsert = [this](db::Dataset& ds) {
        ds.fieldByName(QStringLiteral("ID")).setAsFloat(99);
        ds.fieldByName(QStringLiteral("NAME")).setAsString(QStringLiteral("SP"));
    };
    q.open();
    q.append();
    EXPECT_EQ(f("ID").asInteger(), 99);
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("SP"));
    // Values set by the handler count as changes, even though nothing was typed.
    EXPECT_TRUE(q.modified());
}

TEST_F(StatesTest, AbortInBeforeEventsAbandonsQuietly)
{
    bool abortPost = true;
    // The flag is captured by reference, so setting it to false later lets the same handler pass
    // without replacing it.
    q.beforePost = [&](db::Dataset&) {
        if (abortPost)
            throw db::Abort();
    };
    q.beforeDelete = [](db::Dataset&) { throw db::Abort(); };
    q.open();

    // A rejected post leaves the row in edit with what was typed.
    q.edit();
    f("NAME").setAsString(QStringLiteral("Typed"));
    EXPECT_THROW(q.post(), db::Abort);
    EXPECT_EQ(q.state(), db::DataState::Edit);
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Typed"));
    // Navigation cannot leave it either.
    EXPECT_THROW(q.next(), db::Abort);
    // next posts the changed row first; the abort comes out of that post, before the cursor has
    // moved.
    EXPECT_EQ(q.recNo(), 1);
    abortPost = false;
    q.post();
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Typed"));

    EXPECT_THROW(q.remove(), db::Abort);
    EXPECT_EQ(q.recordCount(), 3);

    q.close();
    // The dataset is closed first because this event belongs to opening. The handler is removed
    // again afterwards, or the next open would abort too.
    q.beforeOpen = [](db::Dataset&) { throw db::Abort(); };
    EXPECT_THROW(q.open(), db::Abort);
    EXPECT_FALSE(q.active());
    q.beforeOpen = nullptr;

    q.open();
    q.beforeInsert = [](db::Dataset&) { throw db::Abort(); };
    // The abort comes before a row is added, so the count stays 3 and the state stays Browse.
    EXPECT_THROW(q.append(), db::Abort);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.state(), db::DataState::Browse);
}

TEST_F(StatesTest, RequiredFieldBlocksThePost)
{
    // The field is defined before the open, and the same reference is still used afterwards to
    // fill in the value.
    db::Field& name = q.addField(QStringLiteral("NAME"), db::FieldKind::String, 30);
    name.required = true;
    q.open();
    q.append();
    // Setting ID gives the row a change while NAME stays null, so the missing required value is
    // what stops the post. The row stays in Insert and can be completed and posted again.
    f("ID").setAsFloat(7);
    EXPECT_THROW(q.post(), db::Error);
    EXPECT_EQ(q.state(), db::DataState::Insert);
    name.setAsString(QStringLiteral("ok"));
    q.post();
    EXPECT_EQ(q.state(), db::DataState::Browse);
}

struct RecordingLink : db::DataLink {
    QStringList log;
    QString pendingText;  // an editor's text not yet written
    db::Field* target = nullptr;
    void activeChanged(bool a) override { log << (a ? "active" : "inactive"); }
    void dataSetChanged() override { log << "changed"; }
    void scrolled() override { log << "scrolled"; }
    // The state goes in as its number: in the logs below, state1 is Browse and state2 is Edit.
    void stateChanged(db::DataState s) override { log << QStringLiteral("state%1").arg(int(s)); }
    void fieldChanged(db::Field* f) override { log << QStringLiteral("field:") + (f ? f->fieldName() : "*"); }
    std::function<void()> onUpdate;  // what the control does first when asked
    // onUpdate must run before the text is written, because it may be what puts the dataset into
    // edit; in Browse, setAsString would throw. Empty pendingText means there is nothing to write.
    void updateData() override
    {
        log << "updateData";
        if (onUpdate)
            onUpdate();
        if (target && !pendingText.isEmpty())
            target->setAsString(pendingText);
    }
};

TEST_F(StatesTest, DataSourceNotifications)
{
    db::DataSource ds(&q);
    RecordingLink a, b;
    a.setDataSource(&ds);
    b.setDataSource(&ds);
    // Attaching to a closed dataset notifies the link straight away, so a control starts from the
    // current state without waiting for an event.
    EXPECT_EQ(a.log, QStringList({"inactive", "changed"}));
    a.log.clear();

    q.open();
    EXPECT_EQ(a.log, QStringList({"active", "state1", "changed"}));
    a.log.clear();
    q.next();
    // Links are asked for pending text before the move and told of the scroll after it, so the
    // text reaches the row it was typed on.
    EXPECT_EQ(a.log, QStringList({"updateData", "scrolled"}));
    a.log.clear();

    // A control whose text puts the row into edit before a move: the text
    // is posted, and the move goes on.
    a.target = &f("NAME");
    a.pendingText = QStringLiteral("Typed");
    a.onUpdate = [&] {
        if (q.state() == db::DataState::Browse)
            q.edit();
    };
    // The cursor is on row 2, so prior posts "Typed" there and lands on row 1. pendingText is
    // still set, so the next call writes it to row 1 as well before returning to row 2.
    q.prior();
    EXPECT_EQ(q.recNo(), 1);
    q.next();
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Typed"));
    EXPECT_EQ(q.state(), db::DataState::Browse);
    a.onUpdate = nullptr;
    a.pendingText.clear();
    a.log.clear();

    // A control that moves the dataset while it is asked is not asked again:
    // no loop.
    a.onUpdate = [&] { q.setRecNo(3); };
    q.first();
    EXPECT_EQ(a.log.count(QStringLiteral("updateData")), 1);
    a.onUpdate = nullptr;
    a.log.clear();

    // An editor writes its pending text when the post asks for it.
    q.edit();
    a.target = &f("NAME");
    a.pendingText = QStringLiteral("FromEditor");
    q.post();
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("FromEditor"));
    // state2 comes from edit. The post then asks for the text, the write reports field:NAME, and
    // only after that does the state return to Browse.
    EXPECT_EQ(a.log, QStringList({"state2", "updateData", "field:NAME", "state1", "changed"}));
    a.target = nullptr;
    a.log.clear();

    q.disableControls();
    q.last();
    q.first();
    // While controls are disabled, even updateData is not requested. Enabling them makes up for
    // the silence with a closing "changed".
    EXPECT_TRUE(a.log.isEmpty());
    q.enableControls();
    EXPECT_EQ(a.log.last(), QStringLiteral("changed"));

    b.setDataSource(nullptr);
    EXPECT_EQ(ds.links().size(), 1u);
    // Cleared after detaching, so that anything found here later could only come from the close.
    b.log.clear();
    q.close();
    EXPECT_TRUE(b.log.isEmpty());
    EXPECT_EQ(a.log.last(), QStringLiteral("inactive"));
}

TEST_F(StatesTest, DataSourceOutlivingItsDatasetIsSafe)
{
    RecordingLink link;
    db::DataSource ds;
    {
        // Declared in an inner scope so that it is destroyed, still open, before the data source
        // and the link. The source must then drop its pointer, and the link must hear of the
        // change.
        db::Query tmp;
        tmp.setSqlText(QStringLiteral("SELECT * FROM ITEM"));
        ds.setDataSet(&tmp);
        link.setDataSource(&ds);
        tmp.open();
    }
    EXPECT_EQ(ds.dataSet(), nullptr);
    EXPECT_EQ(link.log.last(), QStringLiteral("changed"));
}

TEST_F(StatesTest, PostWritesAtOnceThroughUpdateObject)
{
    db::UpdateSQL upd;
    upd.insertSQL = {QStringLiteral("INSERT INTO ITEM (ID, NAME, QTY, DT) VALUES (:ID, :NAME, :QTY, :DT)")};
    // :OLD_ID takes the key as it was before the edit, so the statement finds the stored row even
    // if ID itself was changed.
    upd.modifySQL = {QStringLiteral("UPDATE ITEM SET NAME = :NAME, QTY = :QTY WHERE ID = :OLD_ID")};
    upd.deleteSQL = {QStringLiteral("DELETE FROM ITEM WHERE ID = :OLD_ID")};
    q.setUpdateObject(&upd);
    q.open();

    q.edit();
    f("NAME").setAsString(QStringLiteral("Touro"));
    q.post();
    // itemRows shows the table's own content, so the change was written by post itself, with
    // nothing left pending.
    EXPECT_EQ(itemRows()[0], QStringLiteral("1:Touro:10"));
    EXPECT_FALSE(q.updatesPending());

    // A failing write leaves the row in edit and changes nothing locally.
    q.edit();
    f("QTY").setAsFloat(-1);  // violates the CHECK constraint
    EXPECT_THROW(q.post(), db::DbError);
    EXPECT_EQ(q.state(), db::DataState::Edit);
    EXPECT_EQ(f("QTY").asFloat(), -1.0);
    q.cancel();
    EXPECT_EQ(f("QTY").asFloat(), 10.0);

    // QTY is not set, so the new row reads "5:Bezerro:". Deleting row 1 afterwards brings the
    // count back to 3: three rows, plus one, minus one.
    q.append();
    f("ID").setAsFloat(5);
    f("NAME").setAsString(QStringLiteral("Bezerro"));
    f("DT").setAsDateTime(day1);
    q.post();
    q.first();
    q.remove();
    EXPECT_EQ(itemRows(), QStringList({"2:Vaca:20,5", "3:Novilho:", "5:Bezerro:"}));
    EXPECT_EQ(q.recordCount(), 3);

    // Without an update object the change stays in the dataset only.
    q.setUpdateObject(nullptr);
    q.edit();
    f("NAME").setAsString(QStringLiteral("Local"));
    q.post();
    EXPECT_EQ(f("NAME").asString(), QStringLiteral("Local"));
    // With row 1 deleted, the current row is Vaca. The dataset shows "Local" while the table still
    // holds the old name.
    EXPECT_EQ(itemRows()[0], QStringLiteral("2:Vaca:20,5"));
}

}  // namespace
