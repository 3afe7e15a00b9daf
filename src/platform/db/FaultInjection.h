#pragma once
// Fault injection for tests of the write paths: the driver passes a point
// before every statement, every step of an anonymous block and every commit;
// once armed, the nth point reached fails with the error given, as the
// server would fail there (a full tablespace, a lost connection). A test
// runs a write path with n = 1, 2, ... until it passes without the failure
// being raised, and checks after each failure that nothing of the path's
// work is left. Unarmed, a point costs one relaxed atomic load.

#include "platform/db/Driver.h"

#include <optional>

namespace db::fault {

enum class Point { Statement, BlockStep, Commit };

// The nth point reached from now on (n >= 1) throws error; later points
// pass. With only, points of the other kinds are neither counted nor failed.
void failAt(int n, const DbError& error, std::optional<Point> only = std::nullopt);
void disarm();
// Whether the armed failure was raised, and how many points were reached
// since arming.
bool fired();
int reached();

// Called by the drivers (and the host routines' own statements) at each point.
void check(Point point);

}  // namespace db::fault
