#pragma once
// The text of an exception as the program shows it: the dataset layer's errors carry their message, every
// other exception its what(). Window-free, so rules and screens report a failure in the same words.

#include <QString>

#include <exception>
#include <functional>

QString exceptionText(const std::exception &error);

// The words for a database failure the user can act on (a full disk, a lost server, a company held by
// another program), naming the company and what to do; empty keeps the engine's text. The program
// installs them; exceptionText and the rows the database refuses use them.
class DbError;
using DbErrorWording = std::function<QString(const DbError &error)>;
void SetDbErrorWording(DbErrorWording wording);
// The installed words for the failure, empty when there are none.
QString WordedDbError(const DbError &error);
// The installed words for the failure where there are some, else lead followed by the engine's text.
QString dbErrorText(const DbError &error, const QString &lead = {});
