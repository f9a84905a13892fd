#pragma once

// Connects the prompt, the wizard and the clock, system, serial-port and device-information dialogs
// to the title bar and the main window through AppHooks. Window thread, before the main window is built.
void InstallConfigHooks();
