#pragma once
// Deterministic demo plant: companies, species, farms, purchases, slaughter,
// entry invoices and bulletins, generated from a seed.

#include "hostdb/Schema.h"

struct sqlite3;

namespace hostdb {

// Fills a freshly created schema (inside the caller's transaction): reference
// data always (states, species, error texts are in the schema), the plant's
// master data and users always, movements for options.days days ending at
// options.endDate. The last day is left without bulletins so that it can be
// generated from the screen.
void buildDemo(sqlite3* h, const DemoOptions& options);

// Small PNG logo drawn for a company (no fonts needed).
QByteArray demoLogo(int variant);

}  // namespace hostdb
