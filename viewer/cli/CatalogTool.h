#pragma once

#include "viewer/core/CatalogueDatabase.h"

#include <QString>

#include <array>

// tpms-catalog: Carvio's catalogue from the command line. Each command reads
// what Carvio reads and gives the exit status: 0 success, 1 failure.
struct CatalogOptions
{
    QString dir;       // Carvio's folder: Carvio.ini, the language files, the region folders
    bool json = false; // one JSON object
    QString target;    // sheet: a path or REGION/MAKER
    QString keyword;   // search: as typed; the core trims it
    // search: the ticked condition boxes from --columns; without it, the ones
    // Carvio.ini keeps for the search window.
    bool columnsGiven = false;
    std::array<bool, CatalogueSql::kConditionCount> columns{};
};

namespace CatalogTool {

int regions(const CatalogOptions &options);
int sheet(const CatalogOptions &options);
int build(const CatalogOptions &options);
int search(const CatalogOptions &options);

} // namespace CatalogTool
