#pragma once

class CliOptions;

// zorva-cli archive init and sync: a lab server's archive. Both run with the application object made
// (Qt SQL finds its drivers through it) and the options read and checked.
//   init --archive-url URL [--role NAME]: makes or migrates the archive's schema on the server and
//     prints the GRANT statements that let the program's role read and append.
//   sync [--archive PATH] --archive-url URL [--json]: sends the local archive's entries the server
//     has not received yet.
int RunArchiveInit(const CliOptions& options);
int RunArchiveSync(const CliOptions& options);
