#pragma once

// Connects the PDF report (command 1013) and the history window's print button to the reports.
// Call at the end of InstallWindowHooks, after the history window's factory is set: it wraps it.
void InstallReportHooks();
