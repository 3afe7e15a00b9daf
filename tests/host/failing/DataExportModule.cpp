// A stand-in module whose three exports are data, not functions: the host
// must refuse it with a message instead of calling into data.

extern "C" {
__attribute__((visibility("default"))) int DBSync = 1;
__attribute__((visibility("default"))) int Ex_F_BoletimAbate = 2;
__attribute__((visibility("default"))) int LibExit = 3;
}
