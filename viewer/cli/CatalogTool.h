#pragma once

#include <QString>

// tpms-catalog: Carvio's catalogue from the command line. Each command reads
// what Carvio reads and gives the exit status: 0 success, 1 failure.
struct CatalogOptions
{
    QString dir;       // Carvio's folder: Carvio.ini, the language files, the region folders
    bool json = false; // one JSON object
    QString target;    // sheet: a path or REGION/MAKER
};

namespace CatalogTool {

int regions(const CatalogOptions &options);
int sheet(const CatalogOptions &options);

} // namespace CatalogTool
