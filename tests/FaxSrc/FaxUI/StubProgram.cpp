// Stands in for a companion program of the fax UI: ends at once with the exit code in QO_STUB_EXIT.
#include <cstdlib>

int main() {
    const char* code = getenv("QO_STUB_EXIT");
    return code ? atoi(code) : 0;
}
