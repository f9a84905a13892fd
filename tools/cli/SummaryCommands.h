#pragma once

// zorva-cli summary: the recording analysis of a record file's range (figures, excursions against
// the alarm limits, mean kinetic temperature) as text or JSON; exits 3 when any channel broke its
// limits, so a script can gate on it. argv[1] is "summary".
int RunSummaryCommand(int argc, char** argv);
