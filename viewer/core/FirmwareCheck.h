#pragma once

#include "common/FirmwareLookup.h"

#include <QFuture>
#include <QString>

#include <memory>

// Burnix's firmware folder as Carvio's pop-ups and hand-offs need it: listed by
// a job off the caller's thread, and kept, so that a folder of many files is
// listed again only when it changed. A slow folder (a network share) delays
// the marks, never the window that asks for them.
namespace FirmwareCheck {

using Listing = std::shared_ptr<const FirmwareLookup::Folder>;

// A job that finds Burnix's firmware folder as it is now
// (FlasherHandOff::firmwareLocation, the settings beside `burnixExecutable`
// read afresh): the folder is listed anew when its path, the folder that path
// leads to or its modification time differ from those of the last listing for
// that Burnix, or when it had changed less than two seconds before that
// listing (a time step of some file systems); otherwise that listing is the
// result. A check asked for while
// one for the same Burnix still runs is that one. The jobs run one at a time
// on a thread of their own, so that a slow folder holds up no other work.
QFuture<Listing> start(const QString &burnixExecutable);

// The listing the last check for `burnixExecutable` gave; null before any has
// ended. It may be older than the folder.
Listing last(const QString &burnixExecutable);

// How many times the firmware folder of `burnixExecutable` was listed in this
// process.
int listings(const QString &burnixExecutable);

} // namespace FirmwareCheck
