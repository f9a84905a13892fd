#pragma once

// zorva-cli realtime: the live readings of the real-time window, one line per poll. argv[1] is the
// command name.
int RunRealtimeCommand(int argc, char** argv);
