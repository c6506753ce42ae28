/*
 * Turns a firmware and an optional vehicle into positional arguments and back. The vehicle is
 * passed on as given; only the reading side flattens and shortens it.
 */
#include "common/HandOffArguments.h"

#include "common/PlainText.h"

namespace HandOffArguments {

QStringList make(const QString &firmware, const QString &vehicle)
{
    QStringList arguments{firmware};
    if (!vehicle.isEmpty())
        arguments << QLatin1String(kVehiclePrefix) + vehicle;
    return arguments;
}

Request parse(const QStringList &arguments)
{
    Request request;
    if (arguments.isEmpty())
        return request;
    request.firmware = arguments.constFirst();
    if (arguments.size() > 1 && arguments.at(1).startsWith(QLatin1String(kVehiclePrefix)))
        request.vehicle = oneLine(arguments.at(1).mid(qsizetype(sizeof kVehiclePrefix - 1)));
    return request;
}

QString oneLine(const QString &text)
{
    QString out = PlainText::oneLine(text).simplified();
    if (out.size() <= kMaxVehicle)
        return out;
    out.truncate(kMaxVehicle);
    // With a surrogate pair at indexes 299 and 300 the cut keeps its first half alone, which goes
    // too, leaving 299 characters.
    if (out.back().isHighSurrogate())
        out.chop(1);
    return out.trimmed();
}

} // namespace HandOffArguments
