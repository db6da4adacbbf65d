#pragma once
// Table reservation: while a DbReserving lives on a thread, every DbTransaction started on that thread
// holds the named tables for protected write. Other transactions may read them but write none of them
// until it ends, and its start waits (as its options say) for transactions that have written to them
// already. Tables are named as the catalogue spells them (upper case).

#include <QStringList>

class DbReserving {
public:
    explicit DbReserving(QStringList tables);
    ~DbReserving();
    DbReserving(const DbReserving &) = delete;
    DbReserving &operator=(const DbReserving &) = delete;

    // The tables reserved by the innermost DbReserving of this thread; empty when there is none.
    static QStringList current();

private:
    QStringList previous_;
};
