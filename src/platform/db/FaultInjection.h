#pragma once
// Fault injection for tests of the write paths: the driver passes a point
// before every statement, every step of an anonymous block and every commit;
// once armed, the nth point reached fails with the error given, as the
// server would fail there (a full tablespace, a lost connection). A test
// runs a write path with n = 1, 2, ... until it passes without the failure
// being raised, and checks after each failure that nothing of the path's
// work is left. A rollback is a point of its own, armed apart: the next
// rollback reached fails once (the undo of a failure failing in turn).
// Unarmed, a point costs one relaxed atomic load.

#include "platform/db/Driver.h"

#include <optional>

namespace db::fault {

enum class Point { Statement, BlockStep, Commit, Rollback };

// The nth point reached from now on (n >= 1) throws error; later points
// pass. With only, points of the other kinds are neither counted nor failed.
// Rollback points are not counted here (see failNextRollback).
void failAt(int n, const DbError& error, std::optional<Point> only = std::nullopt);
// The next rollback reached throws error, once.
void failNextRollback(const DbError& error);
// Disarms both.
void disarm();
// Whether the armed rollback failure was raised.
bool rollbackFired();
// Whether the armed failure was raised, and how many points were reached
// since arming.
bool fired();
int reached();

// Called by the drivers (and the host routines' own statements) at each point.
void check(Point point);

}  // namespace db::fault
