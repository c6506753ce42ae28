#pragma once

#include "viewer/core/SheetWriter.h"

#include <QByteArray>
#include <QString>

// A sheet of `rows` models of one maker ("Model 1", ...), each with the same
// years, part number and learning type, its numbering column titled `numberTitle`.
inline QByteArray modelSheet(int rows, const QString &numberTitle = QStringLiteral("序号"))
{
    QByteArray text = SheetFile::headerLine({numberTitle, QStringLiteral("车型"), QStringLiteral("年份"),
                                             QStringLiteral("配件号"), QStringLiteral("印刷号"),
                                             QStringLiteral("原厂"), QStringLiteral("学习")});
    for (int i = 1; i <= rows; ++i)
        text += SheetFile::dataLine({QStringLiteral("Model %1").arg(i), QStringLiteral("2020 433MHz"),
                                     QStringLiteral("TPS433B2"), QStringLiteral("S"), QStringLiteral("M"),
                                     QStringLiteral("OBD")});
    return text;
}
