/*
 * Keeps one process-wide copy of the platform's queries, its pointers null until set.
 */
#include "Runtime/CloudServices/CloudDeviceQueries.h"

namespace {
CloudDeviceQueries gDeviceQueries;
}

void SetCloudDeviceQueries(const CloudDeviceQueries& queries) { gDeviceQueries = queries; }
const CloudDeviceQueries& GetCloudDeviceQueries() { return gDeviceQueries; }
