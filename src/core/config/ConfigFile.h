#pragma once

#include <string>

#include "core/config/WizardPages.h"

// The key file of "zorva-cli configure": UTF-8, one "key = value" per line, '#' starts a comment,
// blank lines are ignored. Each key changes one value of the wizard's pages; a key that is absent
// leaves what the wizard shows on opening. Pure; any thread.
//
// Keys: user_name, title (at most 30 bytes in the edition's code page, every character in it);
// display_refresh = fast | sync;
// record_interval = hh:mm:ss; record_mode = manual | auto; start_mode = immediate | timed;
// start_time, stop_time = YYYY-MM-DD hh:mm:ss; stop_mode = memory-full | timed | fifo | count;
// stop_count = integer; alarm.N = on|off, LOWER, UPPER for channel number N (from 1) when that
// channel's row is present.

// Applies every line to pages. Nothing is changed when a line is refused: the result is then
// "line N: reason", otherwise "". A name is refused with the wizard's message (current edition);
// the rest of the wizard's rules are ValidatePages', once the logger's own values are known.
std::string ApplyConfigFile(const std::string& text, WizardPages& pages);
