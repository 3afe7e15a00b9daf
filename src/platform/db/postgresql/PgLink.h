#pragma once
// The server connection's link: a session that the server ended (a restart,
// a dropped network) is noticed, said once in the module's words, and opened
// again on the next action with the session it had. A transaction open when
// the link went is lost with it and said to be lost; nothing is run again
// on the caller's behalf. Also the words for a connection that cannot open.

#include "platform/db/Driver.h"

#include <libpq-fe.h>

#include <QString>

#include <functional>

namespace db::postgresql {

// The error of a connection that did not open: libpq's reason first, under
// the Oracle code nearest to it (ORA-01017 a refused login, ORA-12541 no
// server answering, ORA-12514 no such database, ORA-12170 a timeout,
// ORA-01033 a server starting or stopping, ORA-12154 an unknown host or
// address), then the address without secrets and a line in Portuguese.
DbError connectFailure(const QString& reason, const QString& address);

// The first line of libpq's text for a failure, without its "FATAL:" or
// "ERROR:" prefix.
QString reasonOf(const QString& libpqText);

class Link {
public:
    // What was running when the link went.
    enum class Moment {
        Statement,    // a statement outside a transaction
        Transaction,  // a statement of an open transaction
        Commit,       // the commit of a transaction
    };

    explicit Link(PGconn* c) : conn_(c) {}

    // Before an action: a lost link is opened again (the same address) and
    // restore() re-establishes the session on it. When the server does not
    // answer yet, ORA-03114; the link stays lost and the next action tries
    // again. While a transaction lost with the link has not been ended by its
    // owner (rollback), every action is refused with the lost-transaction
    // error: its statements would otherwise run outside the transaction.
    void ensure(const std::function<void()>& restore);

    // True when the failure of an action means the session is gone.
    bool gone(const DbError& e) const;
    // Records the loss and gives the error to report in place of the cause.
    DbError lose(const DbError& cause, Moment when);

    bool lost() const { return lost_; }
    // The owner's transaction went with the link and is not ended yet.
    bool transactionLost() const { return transactionLost_; }
    // The owner ended the lost transaction (rollback, or the refused commit).
    void endLostTransaction() { transactionLost_ = false; }
    // The error a statement or a commit of the lost transaction gets.
    DbError lostTransactionError() const;

private:
    PGconn* conn_;
    bool lost_ = false;
    bool transactionLost_ = false;
    QString reason_;  // why the link went, for the errors that follow
};

}  // namespace db::postgresql
