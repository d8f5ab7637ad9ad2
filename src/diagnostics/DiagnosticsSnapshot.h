#pragma once
// What an exported diagnostics report is made of, taken on the main thread before the report is
// written elsewhere, so the writer never reads the shared stores or the platform layers.

#include "store/CofraStats.h"
#include "store/DiagnosticEntry.h"

#include <QList>
#include <QString>

namespace bc {

// The program and system facts a report names, as they read when the report was asked for.
struct ReportProbes {
    QString version;        // the program's version
    QString build;          // its build number, "?" when it has none
    QString system;         // operating system and version, as the system names them
    QString accessibility;  // "granted" / "not granted"
    QString fullDiskAccess; // "granted" / "not granted"
    QString launchAtLogin;  // "not registered", "enabled", "requires approval", "not found", "unknown"
    QString sqliteVersion;
};

struct DiagnosticsSnapshot {
    CofraStats stats;
    QList<DiagnosticEntry> entries; // newest first, at most 50
    ReportProbes probes;
};

} // namespace bc
