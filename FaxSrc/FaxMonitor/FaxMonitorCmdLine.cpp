/*
 * Splits the command line with CommandLineToArgvW and reads two positional arguments, each with
 * its first character dropped: argument 1 is the printer name and argument 2 is a decimal message
 * id. Each function splits the line again through its own Arguments object, which frees the array
 * when the function returns.
 */
#include "FaxMonitorCmdLine.h"

#include <shellapi.h>

#include "TraceLog.h"

namespace {

// The split command line, freed with the object.
class Arguments {
public:
    explicit Arguments(LPCWSTR commandLine) : m_argv(CommandLineToArgvW(commandLine, &m_argc)) {}
    ~Arguments()
    {
        if (m_argv)
            LocalFree(m_argv);
    }
    // Copying is disabled so the array can never be passed to LocalFree twice.
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;

    bool Ok() const { return m_argv != nullptr; }
    int Count() const { return m_argv ? m_argc : 0; }
    // Argument i without its first character; empty for an empty argument.
    const WCHAR* Tail(int i) const { return m_argv[i][0] ? m_argv[i] + 1 : m_argv[i]; }

private:
    int m_argc = 0;
    LPWSTR* m_argv;
};

}  // namespace

BOOL GetPrinterNameFromCmdLine(LPCWSTR commandLine, std::u16string& name)
{
    name.clear();
    Arguments args(commandLine);
    if (!args.Ok()) {
        QO_TRACE_WARNING(L"Parse FaxMonitor cmd line failed!");
        return FALSE;
    }
    QO_TRACE(L"FaxMon cmdLine: %s", commandLine);
    if (args.Count() >= 2)
        name = reinterpret_cast<const char16_t*>(args.Tail(1));
    return !name.empty();
}

int ParseMessageId(const WCHAR* text)
{
    long long id = 0;
    // Example: "48x" gives 48 and "" gives 0; id is at most 0x7FFFFFFF before each multiply, so id
    // * 10 + 9 always fits in long long.
    for (; *text >= L'0' && *text <= L'9'; ++text) {
        id = id * 10 + (*text - L'0');
        if (id > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return static_cast<int>(id);
}

int GetMessageIdFromCmdLine(LPCWSTR commandLine, BOOL* splitFailed)
{
    Arguments args(commandLine);
    *splitFailed = !args.Ok();
    if (*splitFailed) {
        QO_TRACE_WARNING(L"Parse FaxMonitor cmd line failed!");
        return 0;
    }
    return args.Count() >= 3 ? ParseMessageId(args.Tail(2)) : 0;
}
