// SPDX-License-Identifier: MIT
// The browser of the Windows link test: writes down the error mode it was started with, the
// variable QUORVANE_USER_MARK and its argument into %QUORVANE_LINK_RECORD%, complete or not at
// all (written beside it, then renamed).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int wmain(int argc, wchar_t *argv[])
{
    const wchar_t *record = _wgetenv(L"QUORVANE_LINK_RECORD");
    const wchar_t *mark = _wgetenv(L"QUORVANE_USER_MARK");
    if (record == nullptr) {
        return 1;
    }
    const std::wstring part = std::wstring(record) + L".part";
    FILE *out = _wfopen(part.c_str(), L"w");
    if (out == nullptr) {
        return 1;
    }
    static_cast<void>(std::fwprintf(out, L"error-mode=%u\nmark=%ls\nargument=%ls\n", GetErrorMode(),
                                    mark != nullptr ? mark : L"", argc > 1 ? argv[1] : L""));
    static_cast<void>(std::fclose(out));
    return MoveFileExW(part.c_str(), record, MOVEFILE_REPLACE_EXISTING) != 0 ? 0 : 1;
}
