#pragma once

#include "flasher/core/FirmwareWriter.h"
#include "tests/support/TestFiles.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Firmware files for the tests and benchmarks, written by the flasher core's
// own writer so that every one of them is a file the loader accepts.
namespace TestSupport {

// 5632 pseudo-random bytes drawn from `seed` (the same seed, the same image),
// with the sensor's initial code in its place when one is given.
QByteArray randomImage(quint32 seed, std::optional<quint32> initialCode = std::nullopt);

// The 353 lines of a valid file for `image`, without line ends: for a test
// to change one and join them again.
QList<QByteArray> tpheLines(const QByteArray &image);
QByteArray joinLines(const QList<QByteArray> &lines, const QByteArray &eol = "\r\n");

// A valid firmware file of `image` called `name` in `folder`; its path, or
// empty when it could not be written.
QString writeFirmware(const QString &folder, const QString &name, const QByteArray &image);

} // namespace TestSupport
