#include "ModuleLoader.h"

#include <dlfcn.h>

ModuleLoader::~ModuleLoader()
{
    try {
        unload();
    } catch (...) {
    }
}

void* ModuleLoader::symbol(const char* name)
{
    dlerror();
    void* p = dlsym(handle_, name);
    if (!p) {
        // dlerror() hands its text out once: a second call returns null.
        const char* err = dlerror();
        throw std::runtime_error(std::string("export ") + name + " missing in the module: " +
                                 (err ? err : "not found"));
    }
    return p;
}

void ModuleLoader::load(const QString& path)
{
    if (handle_)
        return;
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* err = dlerror();
        throw std::runtime_error("cannot load " + path.toStdString() + ": " + (err ? err : "unknown error"));
    }
    try {
        dbSync_ = reinterpret_cast<DBSyncFn>(symbol("DBSync"));
        exBoletim_ = reinterpret_cast<ExBoletimFn>(symbol("Ex_F_BoletimAbate"));
        libExit_ = reinterpret_cast<LibExitFn>(symbol("LibExit"));
    } catch (...) {
        dlclose(handle_);
        handle_ = nullptr;
        throw;
    }
    exited_ = false;
}

void ModuleLoader::dbSync(void* nativeHandle)
{
    if (!handle_ || exited_)
        throw std::logic_error("module not loaded");
    dbSync_(nullptr, nativeHandle, nullptr);
}

void ModuleLoader::exBoletimAbate(bool modal)
{
    if (!handle_ || exited_)
        throw std::logic_error("module not loaded");
    exBoletim_(nullptr, modal ? 1 : 0);
}

void ModuleLoader::libExit()
{
    if (handle_ && !exited_) {
        exited_ = true;
        libExit_();
    }
}

void ModuleLoader::unload()
{
    if (!handle_)
        return;
    libExit();  // always before unloading
    dlclose(handle_);
    handle_ = nullptr;
}
