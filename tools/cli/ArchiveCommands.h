#pragma once

// zorva-cli archive: the archive of recordings and its audit trail (list, show, import, export, verify,
// review, audit), on the same store as the window, and a lab server's archive (init, sync).
// argv[1] is "archive", argv[2] the subcommand.
int RunArchiveCommand(int argc, char** argv);
