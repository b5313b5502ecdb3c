// GoogleTest shows a QString in a failure's message as its text, in quotes.

#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
