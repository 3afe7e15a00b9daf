#pragma once
// A file system that fails on demand, for the tests of the write paths: an
// SQLite VFS over the default one that passes every call through, except
// that, once armed, the nth write-side call (a write, sync or truncate of
// the database, its journal or its log) fails with the code given
// (SQLITE_FULL as a full disk, SQLITE_IOERR_WRITE as a failing disk). Later
// calls pass again. Installed as the default VFS, it serves every
// connection opened while it is installed.

#include <sqlite3.h>

#include <cstring>

namespace falhas_arquivo {

namespace detail {

struct Estado {
    sqlite3_vfs* base = nullptr;
    int alvo = 0;        // the write-side call that fails (0: none)
    int alcancados = 0;  // write-side calls since arming
    int codigo = SQLITE_OK;
    bool disparou = false;
};

inline Estado& estado() {
    static Estado e;
    return e;
}

// Our file: the real one follows it in the same allocation.
struct Arquivo {
    sqlite3_file pai;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Arquivo*>(f)->real(); }

// Whether this write-side call is the one that fails.
inline bool falha() {
    Estado& e = estado();
    if (e.alvo <= 0 || ++e.alcancados != e.alvo)
        return false;
    e.disparou = true;
    return true;
}

inline int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
inline int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    if (falha())
        return estado().codigo;
    return real(f)->pMethods->xWrite(real(f), p, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 n) {
    if (falha())
        return estado().codigo == SQLITE_IOERR_WRITE ? SQLITE_IOERR_TRUNCATE : estado().codigo;
    return real(f)->pMethods->xTruncate(real(f), n);
}
inline int xSync(sqlite3_file* f, int flags) {
    if (falha())
        return estado().codigo == SQLITE_IOERR_WRITE ? SQLITE_IOERR_FSYNC : estado().codigo;
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheckReservedLock(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
inline int xFileControl(sqlite3_file* f, int op, void* a) { return real(f)->pMethods->xFileControl(real(f), op, a); }
inline int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
inline int xShmMap(sqlite3_file* f, int i, int sz, int ext, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), i, sz, ext, p);
}
inline int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
inline void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int xShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
inline int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The methods of a real file of the given version (1 to 3), passed through.
inline const sqlite3_io_methods* metodos(int versao) {
    static const sqlite3_io_methods v[3] = {
        {1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, nullptr, nullptr},
        {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
         xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch},
    };
    return &v[(versao < 1 ? 1 : versao > 3 ? 3 : versao) - 1];
}

inline int xOpen(sqlite3_vfs* vfs, const char* nome, sqlite3_file* f, int flags, int* saida) {
    sqlite3_vfs* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* a = reinterpret_cast<Arquivo*>(f);
    std::memset(a->real(), 0, size_t(base->szOsFile));
    const int rc = base->xOpen(base, nome, a->real(), flags, saida);
    a->pai.pMethods = a->real()->pMethods ? metodos(a->real()->pMethods->iVersion) : nullptr;
    return rc;
}

inline sqlite3_vfs& vfs() {
    static sqlite3_vfs v = [] {
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        estado().base = base;
        sqlite3_vfs x = *base;
        x.pNext = nullptr;
        x.zName = "falhas_arquivo";
        x.pAppData = base;
        x.szOsFile = int(sizeof(Arquivo)) + base->szOsFile;
        x.xOpen = xOpen;
        // The other calls take the VFS as their first argument: they go to the base.
        x.xDelete = [](sqlite3_vfs* s, const char* n, int d) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xDelete(b, n, d);
        };
        x.xAccess = [](sqlite3_vfs* s, const char* n, int fl, int* r) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xAccess(b, n, fl, r);
        };
        x.xFullPathname = [](sqlite3_vfs* s, const char* n, int sz, char* out) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xFullPathname(b, n, sz, out);
        };
        x.xDlOpen = nullptr;
        x.xDlError = nullptr;
        x.xDlSym = nullptr;
        x.xDlClose = nullptr;
        x.xRandomness = [](sqlite3_vfs* s, int n, char* out) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xRandomness(b, n, out);
        };
        x.xSleep = [](sqlite3_vfs* s, int us) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xSleep(b, us);
        };
        x.xCurrentTime = [](sqlite3_vfs* s, double* t) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xCurrentTime(b, t);
        };
        x.xGetLastError = [](sqlite3_vfs* s, int n, char* out) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xGetLastError ? b->xGetLastError(b, n, out) : 0;
        };
        x.xCurrentTimeInt64 = [](sqlite3_vfs* s, sqlite3_int64* t) {
            auto* b = static_cast<sqlite3_vfs*>(s->pAppData);
            return b->xCurrentTimeInt64(b, t);
        };
        x.xSetSystemCall = nullptr;
        x.xGetSystemCall = nullptr;
        x.xNextSystemCall = nullptr;
        x.iVersion = 2;
        return x;
    }();
    return v;
}

}  // namespace detail

// Makes the failing file system the default one (connections opened from
// now on use it), disarmed.
inline void instala() {
    sqlite3_initialize();
    detail::vfs();
    detail::estado().alvo = 0;
    sqlite3_vfs_register(&detail::vfs(), 1);
}

// Back to the platform's file system as the default.
inline void remove() {
    detail::estado().alvo = 0;
    sqlite3_vfs_unregister(&detail::vfs());
    if (detail::estado().base)
        sqlite3_vfs_register(detail::estado().base, 1);
}

// The nth write-side call from now on (n >= 1) fails with codigo, once.
inline void falhaNa(int n, int codigo) {
    detail::Estado& e = detail::estado();
    e.alvo = n;
    e.alcancados = 0;
    e.codigo = codigo;
    e.disparou = false;
}

inline void desarma() { detail::estado().alvo = 0; }
inline bool disparou() { return detail::estado().disparou; }

}  // namespace falhas_arquivo
