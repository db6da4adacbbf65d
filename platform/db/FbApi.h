#pragma once
// Private to platform/db: the Firebird OO API entry points and the translation of a status vector into
// DbError. Nothing outside this folder includes it.

#include "Database.h"

#include <firebird/Interface.h>

namespace fbapi {

Firebird::IMaster *master();
Firebird::IUtil *util();
Firebird::IProvider *provider();

// The embedded engine's own provider, for a database file on this machine that the installation's
// settings (the database's Providers in firebird.conf and databases.conf) give to the engine: its calls
// skip the dispatcher, which saves and restores the floating-point state and takes a lock on every call.
// Null when the settings name another provider first, when the engine cannot be loaded, and once it has
// been handed back at the program's end: the database then goes through provider(), as before.
Firebird::IProvider *engineProvider(const QByteArray &database);

// The engine's provider is handed back when the client shuts down (at exit the first plugin module to
// unload shuts it down, and it waits for every provider handed out), just before the client has the
// engine end every attachment left (a static connection, one left open, one of a thread that goes on).
// From then on engineStopped() is true: a handle taken through engineProvider() is dropped, never called.
bool engineStopped();

// A status wrapper on the stack; check() raises DbError when the last call failed.
class Status {
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &wrapper_; }
    Firebird::CheckStatusWrapper *get() { return &wrapper_; }
    bool failed() const;
    void check(DbError::Kind fallback = DbError::Kind::Other);
    DbError error(DbError::Kind fallback = DbError::Kind::Other);
    void clear();

private:
    Firebird::IStatus *status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// A parameter block (DPB, TPB, SPB) built through the client's builder; freed with the object.
class Xpb {
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb &) = delete;
    Xpb &operator=(const Xpb &) = delete;

    void tag(unsigned char t);
    void integer(unsigned char t, int value);
    void string(unsigned char t, const QByteArray &value);
    unsigned length();
    const unsigned char *buffer();

private:
    Status status_;
    Firebird::IXpbBuilder *builder_;
};

DbError makeError(const intptr_t *vector, DbError::Kind fallback);

}  // namespace fbapi
