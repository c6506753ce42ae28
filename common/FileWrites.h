#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writes that fail say the system's reason, and never end the program.
namespace FileWrites {

// A write past the file-size limit (ulimit -f, some quotas) sends a signal
// whose default action ends the process, halfway through whatever it was
// doing. Ignored, the write fails with "File too large" and is reported like
// any other failure. Every program calls this first thing.
void ignoreFileSizeSignal();

// Writes all of `data` to the open `file`, behind what the device still
// buffers. False with the system's reason in `why` when not all of it went
// out; what did go out stays. (QFile says "Unknown error" for a write the
// system takes only in part, as a full disk or the size limit does: the
// part is taken and no error is set, and its buffered flush then fails
// without a reason. Here the rest is written again, and that write fails
// with the system's own words: "No space left on device", "File too large".)
bool writeAll(QFileDevice &file, const QByteArray &data, QString *why);

// Locks the whole of an open file for this process until it is closed,
// waiting while another holds it. Only writers that lock it too are kept out.
bool lockExclusively(QFileDevice &file, QString *why);

} // namespace FileWrites
