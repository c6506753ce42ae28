#include "common/HandOffArguments.h"

namespace HandOffArguments {

namespace {

bool breaksTheLine(char16_t u)
{
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

} // namespace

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
    QString out;
    out.reserve(std::min<qsizetype>(text.size(), kMaxVehicle));
    bool blank = false;
    for (const QChar c : text) {
        if (breaksTheLine(c.unicode()) || c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
        if (out.size() >= kMaxVehicle)
            break;
    }
    if (out.size() > kMaxVehicle)
        out.truncate(kMaxVehicle);
    if (!out.isEmpty() && out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

} // namespace HandOffArguments
