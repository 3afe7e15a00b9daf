// A stand-in module whose DBSync fails with an exception type of its own:
// the host must read the message while this code is loaded.

#include <stdexcept>

namespace {
struct SyncRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

extern "C" __attribute__((visibility("default"))) void DBSync(void*, void*, void*)
{
    throw SyncRefused("sessão recusada pelo módulo de ensaio");
}

extern "C" __attribute__((visibility("default"))) void Ex_F_BoletimAbate(void*, unsigned char) {}

extern "C" __attribute__((visibility("default"))) void LibExit() {}
