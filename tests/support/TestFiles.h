#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>

// Files for the tests of both programs.
namespace TestSupport {

// Writes `bytes` as the whole file (its folder must exist); false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);

// Writes `bytes` as a file its owner may run (a script standing in for a
// program); false when it cannot.
bool writeProgram(const QString &path, const QByteArray &bytes);

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);

// A byte string from its values, written out as a test states them.
QByteArray bytes(std::initializer_list<int> values);

} // namespace TestSupport
