#pragma once
// The text of an exception as the program shows it: the dataset layer's errors carry their message, every
// other exception its what(). Window-free, so rules and screens report a failure in the same words.

#include <QString>

#include <exception>

QString exceptionText(const std::exception &error);
