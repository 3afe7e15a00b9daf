/*
 * Loads the module's shared library, looks up its three entry points and controls when they may be
 * called. load() checks the file before the system loader touches it, then fills the function
 * pointers; dbSync() and exBoletimAbate() work from then until libExit(). handle_ says whether a
 * library is open and exited_ whether its exit function has been started, and together they guard
 * the calls. unload(), which the destructor also runs, calls the exit function before closing the
 * library.
 */
#include "ModuleLoader.h"

#include "platform/files/AtomicFile.h"

#include <QFile>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace {

[[noreturn]] void refuse(const QString& path, const QString& why)
{
    throw std::runtime_error(("cannot load " + path + ": " + why).toStdString());
}

// The loader maps the library's parts straight from the file: a part past
// the end of a file cut short faults (SIGBUS) on first use, and an export
// that is data, called as a function, crashes. The file is read (never
// mapped) and checked: a whole shared library of this machine whose three
// exports are functions defined in it.
void checkLibrary(const QString& path, const char* const* exports, int count)
{
    QByteArray bytes;
    try {
        bytes = files::readFile(path);
    } catch (const files::FileError& e) {
        refuse(path, e.message());
    }
    const auto size = quint64(bytes.size());
    const char* base = bytes.constData();
    // Subtracts instead of adding, because offset + length from a damaged header could wrap around
    // to a small number. With size 1000, offset 900 and length 200 the test is 200 <= 100, which
    // fails.
    const auto within = [&](quint64 offset, quint64 length) { return offset <= size && length <= size - offset; };
    ElfW(Ehdr) eh;
    if (!within(0, sizeof eh) || std::memcmp(base, ELFMAG, SELFMAG) != 0)
        refuse(path, QStringLiteral("not a shared library (no ELF header)"));
    // Headers are copied out with memcpy, here and below, because an offset taken from the file
    // need not be aligned for the structure.
    std::memcpy(&eh, base, sizeof eh);
    if (eh.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) || eh.e_type != ET_DYN)
        refuse(path, QStringLiteral("not a shared library of this machine"));
    if (eh.e_phentsize != sizeof(ElfW(Phdr)) || !within(eh.e_phoff, quint64(eh.e_phnum) * sizeof(ElfW(Phdr))))
        refuse(path, QStringLiteral("the file is cut short (%1 bytes): its program headers are missing").arg(size));
    for (int i = 0; i < eh.e_phnum; ++i) {
        ElfW(Phdr) ph;
        std::memcpy(&ph, base + eh.e_phoff + quint64(i) * sizeof ph, sizeof ph);
        // Compares the size in the file, not the size in memory, since the loader zero-fills the
        // difference. A part at 8192 with 1280 bytes needs 9472, so a file of 9000 is refused.
        if (ph.p_type == PT_LOAD && !within(ph.p_offset, ph.p_filesz))
            refuse(path, QStringLiteral("the file is cut short (%1 bytes; its parts need %2)").arg(size).arg(ph.p_offset + ph.p_filesz));
    }
    if (eh.e_shentsize != sizeof(ElfW(Shdr)) || !within(eh.e_shoff, quint64(eh.e_shnum) * sizeof(ElfW(Shdr))))
        refuse(path, QStringLiteral("the file is cut short (%1 bytes): its section headers are missing").arg(size));
    // Does no range check: the index must be below e_shnum, which the loop and the sh_link test
    // ensure.
    const auto section = [&](quint64 i) {
        ElfW(Shdr) sh;
        std::memcpy(&sh, base + eh.e_shoff + i * sizeof sh, sizeof sh);
        return sh;
    };
    for (quint64 i = 0; i < eh.e_shnum; ++i) {
        const ElfW(Shdr) symtab = section(i);
        if (symtab.sh_type != SHT_DYNSYM)
            continue;
        // For a dynamic symbol table, sh_link is the index of the section that holds the symbols'
        // names.
        if (symtab.sh_link >= eh.e_shnum || !within(symtab.sh_offset, symtab.sh_size))
            refuse(path, QStringLiteral("its table of exports is damaged"));
        const ElfW(Shdr) strtab = section(symtab.sh_link);
        if (!within(strtab.sh_offset, strtab.sh_size))
            refuse(path, QStringLiteral("its table of exports is damaged"));
        for (quint64 at = 0; at + sizeof(ElfW(Sym)) <= symtab.sh_size; at += sizeof(ElfW(Sym))) {
            ElfW(Sym) sym;
            std::memcpy(&sym, base + symtab.sh_offset + at, sizeof sym);
            // Undefined entries are symbols the library imports; one with an export's name says
            // nothing about what it defines.
            if (sym.st_name >= strtab.sh_size || sym.st_shndx == SHN_UNDEF)
                continue;
            const char* name = base + strtab.sh_offset + sym.st_name;
            const quint64 room = strtab.sh_size - sym.st_name;
            for (int k = 0; k < count; ++k) {
                const size_t n = std::strlen(exports[k]);
                // Comparing n + 1 bytes includes the terminating zero, so "DBSync" does not match
                // a longer name that starts with it. n < room keeps those bytes inside the string
                // table: the 6 letters need 7 bytes.
                if (n < room && std::memcmp(name, exports[k], n + 1) == 0) {
                    // The type sits in the low four bits in both ELF classes, so the 64-bit macro
                    // serves 32-bit files too. An indirect function is accepted because dlsym()
                    // resolves it to a callable address.
                    const int type = ELF64_ST_TYPE(sym.st_info);
                    if (type != STT_FUNC && type != STT_GNU_IFUNC)
                        refuse(path, QStringLiteral("export %1 is not a function (it is data)").arg(QLatin1String(exports[k])));
                }
            }
        }
    }
    // A missing export is named by the loader's own lookup, after loading.
}

}  // namespace

ModuleLoader::~ModuleLoader()
{
    // An exception must not leave a destructor. If the module's exit function throws, dlclose() is
    // not reached and the library stays mapped.
    try {
        unload();
    } catch (...) {
    }
}

void* ModuleLoader::symbol(const char* name)
{
    // Clears any older error, so that the text read after a failed lookup belongs to this one.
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
    // While a library is open a further call does nothing, even with another path; call unload()
    // first to switch.
    if (handle_)
        return;
    static const char* const exports[] = {"DBSync", "Ex_F_BoletimAbate", "LibExit"};
    checkLibrary(path, exports, 3);
    // RTLD_NOW makes unresolved functions fail here instead of at their first call. RTLD_LOCAL
    // keeps the module's symbols from resolving references in libraries loaded later.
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
        // A missing export leaves the object as if nothing had been loaded, so load() can be tried
        // again.
        dlclose(handle_);
        handle_ = nullptr;
        throw;
    }
    // Needed for a reload: the previous unload() left the flag set, and the calls below would be
    // rejected.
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
    // Exceptions from the module pass straight through to the caller, which has to finish with
    // them before the library is unloaded.
    exBoletim_(nullptr, modal ? 1 : 0);
}

void ModuleLoader::libExit()
{
    if (handle_ && !exited_) {
        // Set before the call, so the exit function is not run a second time if it throws or leads
        // back here.
        exited_ = true;
        libExit_();
    }
}

void ModuleLoader::unload()
{
    if (!handle_)
        return;
    // If this throws, handle_ stays set; a second unload() then skips the exit function and closes
    // the library.
    libExit();  // always before unloading
    dlclose(handle_);
    // The function pointers still hold addresses in the closed library; the null handle is what
    // keeps them from being called.
    handle_ = nullptr;
}
