#pragma once
// The dataset file: a self-describing, versioned binary file of one dataset (field definitions, index
// definitions, rows with their update status and old values, nested rows), used for the company list,
// the upgrade scripts, local caches and the branch exchange. Layout: magic "MVDS1\r\n\x1a", a format
// version, the payload length, the payload (QDataStream, Qt 6.4 format), and a SHA-256 of the payload.
// Writers go through a temporary file renamed into place; readers check everything before they change
// the dataset, so a refused file leaves it as it was (its fields, rows and state). A reader reads no more
// than the header says the file holds, believes no count beyond what the bytes left could hold, refuses a
// payload above 256 MB before reading it and rows of more than 4,194,304 values in all (fields times rows,
// each row counting four more) before allocating them. Raises DataSetFileError; no shared state.

#include "DataSet.h"

class DataSetFileError : public DataSetError {
public:
    enum class Reason { Io, Foreign, Version, Truncated, Damaged, Mismatch, TooLarge };
    DataSetFileError(Reason reason, const QString &message);
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

class DataSetFile {
public:
    static constexpr quint16 CurrentVersion = 1;

    // Serialises an active dataset (all rows, whatever its filter and range) into bytes.
    static QByteArray encode(DataSet &dataSet);
    // Replaces the dataset's fields and rows by the decoded content; the dataset is opened.
    static void decode(const QByteArray &bytes, DataSet &dataSet, const QString &sourceName = {});
    static void save(DataSet &dataSet, const QString &path);
    static void load(DataSet &dataSet, const QString &path);

private:
    static void decodePayload(const QByteArray &payload, DataSet &dataSet, const QString &what);
};
