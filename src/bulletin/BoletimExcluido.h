#pragma once
// A write of a bulletin's rows (the bulletin itself, its certificates or its
// lines) that failed because another user deleted the bulletin meanwhile
// says so, instead of the database's words for it (a parent key not found,
// a row that changed).

#include <functional>

namespace boletim {

// Runs the write; when it fails with a database error and the bulletin
// idBoletim no longer exists, throws the message that says so; otherwise the
// write's own error goes on as it is.
void gravaBoletim(double idBoletim, const std::function<void()>& grava);

}  // namespace boletim
