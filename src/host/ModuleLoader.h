#pragma once
// Loads the bulletin module with dlopen and binds its three exports.

#include <QString>

#include <stdexcept>

class ModuleLoader {
public:
    using DBSyncFn = void (*)(void*, void*, void*);
    using ExBoletimFn = void (*)(void*, unsigned char);
    using LibExitFn = void (*)();

    ModuleLoader() = default;
    ~ModuleLoader();  // calls LibExit (when still due) before unloading
    ModuleLoader(const ModuleLoader&) = delete;
    ModuleLoader& operator=(const ModuleLoader&) = delete;

    // Throws std::runtime_error naming the file and the loader's error.
    void load(const QString& path);
    void unload();
    bool loaded() const { return handle_ != nullptr; }

    void dbSync(void* nativeHandle);
    void exBoletimAbate(bool modal);
    void libExit();

private:
    void* symbol(const char* name);
    void* handle_ = nullptr;
    DBSyncFn dbSync_ = nullptr;
    ExBoletimFn exBoletim_ = nullptr;
    LibExitFn libExit_ = nullptr;
    bool exited_ = false;
};
