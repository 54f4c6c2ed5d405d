// Runs a Unix command line from a Winelib test (Wine's CreateProcessW cannot hand standard handles to a
// Unix program) and collects what it writes to standard output.
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qotest {

// Debian's Python when there is one: a version manager's shim in PATH is a shell script that starts several
// programs, which costs seconds under load and many more with the sanitizer runtimes preloaded into each.
inline const char* PythonInterpreter()
{
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

// The command's exit status, or -1 when it could not be started or did not exit normally.
inline int RunUnixCommand(const std::string& command, std::string* out)
{
    out->clear();
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
        out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Standard output and standard error of the command together, whatever its exit status.
inline std::string UnixCommandOutput(const std::string& command)
{
    std::string out;
    RunUnixCommand(command + " 2>&1", &out);
    return out;
}

}  // namespace qotest
