// SPDX-License-Identifier: MIT
// Opening a web address on Windows: the shell's Open, as the toolkit does it, with the error
// mode the user had. The program's own mode keeps every fault away from Windows Error
// Reporting (ProcessGuard), and a program started from it inherits the mode; the browser gets
// the user's back. The program's own is set again as soon as the shell has started it.
#include "LinkOpener.h"

#include "UserEnvironment.h"

#include <QString>
#include <QUrl>

#include <string>

#include <windows.h>

#include <shellapi.h>

namespace LinkOpener::Detail {

void Open(const QUrl &url)
{
    const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
    SHELLEXECUTEINFOW open = {};
    open.cbSize = sizeof open;
    // Started before the call returns, so that the error mode is back at once.
    open.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    open.lpVerb = L"open";
    open.lpFile = address.c_str();
    open.nShow = SW_SHOWNORMAL;
    const UINT own = GetErrorMode();
    UserEnvironment::RestoreLimits();
    static_cast<void>(ShellExecuteExW(&open));
    static_cast<void>(SetErrorMode(own));
}

} // namespace LinkOpener::Detail
