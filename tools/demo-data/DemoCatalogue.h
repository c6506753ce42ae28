#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The demo catalogue: three market regions of car makers, each maker's sheet a
// few hundred plausible rows made from a fixed seed, so that every build writes
// the same files. The OE part number cells name the demo firmware files.
namespace DemoCatalogue {

struct Maker
{
    const char16_t *name;
    quint32 seed;
    std::vector<const char16_t *> models;
    // One OE part number of this maker: '#' a digit, '@' a capital letter, any
    // other character as it stands.
    const char *oePattern;
};

struct Region
{
    const char16_t *name;
    // The radio frequency the region's cars mostly use, in MHz.
    int mainFrequency;
    std::vector<Maker> makers;
};

const std::vector<Region> &regions();

// The firmware files that the OE part number cells name.
const QStringList &firmwareNames();

// A maker's sheet file: the header line and the data lines, written with the
// sheet writer in the code page in force.
QByteArray sheetFile(const Region &region, const Maker &maker);

} // namespace DemoCatalogue
