#pragma once
// A write of a bulletin's rows (the bulletin itself, its certificates or its
// lines) that failed because another user deleted the bulletin meanwhile
// says so, instead of the database's words for it (a parent key not found,
// a row that changed).

namespace boletim {

// Called from a catch block of the failed write: when the bulletin idBoletim
// no longer exists, throws the message that says so; otherwise rethrows the
// error being handled as it is.
[[noreturn]] void relancaSeBoletimExcluido(double idBoletim);

}  // namespace boletim
