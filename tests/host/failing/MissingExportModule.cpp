// A stand-in module that lacks the export opening the bulletin screen: the
// host must name the missing export and end with status 1.

extern "C" __attribute__((visibility("default"))) void DBSync(void*, void*, void*) {}

extern "C" __attribute__((visibility("default"))) void LibExit() {}
