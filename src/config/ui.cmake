# The prompt, the wizard and its pages, and the clock, system, serial-port and device-information dialogs.
target_sources(zorva_ui PRIVATE)
