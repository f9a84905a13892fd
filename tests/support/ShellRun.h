#pragma once

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/FileText.h"

// What a command run through the shell printed and how it ended.
struct ShellRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line; its standard output and error are collected through files in folder.
inline ShellRun RunShell(const std::string& commandLine, const std::string& folder) {
    // Named by process, so test processes running side by side in one folder keep apart.
    const std::string stem = folder + "/shell-" + std::to_string(getpid());
    const std::string out = stem + "-stdout", err = stem + "-stderr";
    const int status = std::system((commandLine + " >'" + out + "' 2>'" + err + "'").c_str());
    ShellRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileText(out);
    run.err = ReadFileText(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// A program and its arguments as one shell line, each word in single quotes.
inline std::string ShellWords(const std::string& program, const std::vector<std::string>& args) {
    std::string line = program;
    for (const std::string& arg : args) line += " '" + arg + "'";
    return line;
}
