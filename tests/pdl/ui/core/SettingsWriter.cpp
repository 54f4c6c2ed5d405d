// Helper of the settings tests: "add PREFIX N" saves N custom papers named PREFIX000...; "loop" saves a
// profile again and again until it is killed; "swap COPY MS" is another program that keeps its own copy of the
// settings file: MS milliseconds after the test's signal it moves COPY over the file (as a sync tool does,
// taking no lock of ours), trying again while the file is open.
#include "SettingsStore.h"
#include "UserSettingsFile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc >= 4 && strcmp(argv[1], "add") == 0) {
        // Writers started together wait for the test's signal so that their saves overlap.
        if (HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"qo-pcl6-writers-go")) {
            WaitForSingleObject(go, 20000);
            CloseHandle(go);
        }
        CustomPaperStore store;
        for (int i = 0; i < atoi(argv[3]); ++i) {
            CustomPaperRecord paper = {};
            WCHAR name[16];
            wsprintfW(name, L"%hs%03d", argv[2], i);
            lstrcpyW(paper.name, name);
            paper.paperId = static_cast<uint16_t>(288 + i);
            if (!store.Save(name, paper))
                return 2;
        }
        return 0;
    }
    if (argc >= 4 && strcmp(argv[1], "swap") == 0) {
        if (HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, L"qo-pcl6-swap-go")) {
            WaitForSingleObject(go, 20000);
            CloseHandle(go);
        }
        Sleep(atoi(argv[3]));
        WCHAR copy[MAX_PATH], path[MAX_PATH];
        MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, copy, MAX_PATH);
        if (!GetSettingsFilePath(path))
            return 2;
        for (int attempt = 0; attempt < 5000; ++attempt) {
            if (MoveFileExW(copy, path, MOVEFILE_REPLACE_EXISTING))
                return 0;
            Sleep(1);
        }
        return 3;
    }
    if (argc >= 2 && strcmp(argv[1], "loop") == 0) {
        auto ctx = std::make_unique<DriverUiContext>();
        lstrcpynW(ctx->driverName, L"Quorel CedarFX Series PCL6", 260);
        InitUiContext(ctx.get());
        for (int16_t i = 1;; ++i) {
            ctx->publicPart->dmCopies = i;
            ProfileStore().Save(i % 2 ? L"Loop" : L"Loop with a longer name", ctx.get());
        }
    }
    return 1;
}
