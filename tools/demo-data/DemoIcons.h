#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The demo catalogue's icons, drawn here: a badge per maker with its initial and
// a globe per region, each in a colour of its own. Text needs a GUI application
// (for its fonts); any platform will do, offscreen included.
namespace DemoIcons {

constexpr int kSize = 32;

QImage makerIcon(const QString &name, int index);
QImage regionIcon(int index);

// The image as an .ico file; empty, with the reason, when it cannot be made.
QByteArray icoFile(const QImage &image, QString *error);

} // namespace DemoIcons
