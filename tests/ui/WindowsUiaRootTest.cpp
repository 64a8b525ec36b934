// SPDX-License-Identifier: MIT
// The window as UI Automation clients reach it on Windows: its root element through the flat
// client API of uiautomationcore.dll (name, automation id, control type). The controls' own
// accessible objects, which the UI Automation provider is built on, are tested on this platform
// in AccessibilityTest.cpp; walking to them through UI Automation needs a real Windows (Wine's
// client navigation, search and patterns do not answer).

#include "FormMain.h"

#include <QTest>

#include <windows.h>

#include <atomic>
#include <thread>

namespace {

// The flat client API, looked up at run time: MinGW ships neither its declarations nor an import
// library for it.
using THandle = void *;
using TNodeFromHandle = HRESULT(WINAPI *)(HWND, THandle *);
using TGetPropertyValue = HRESULT(WINAPI *)(THandle, int, VARIANT *);
using TNodeRelease = BOOL(WINAPI *)(THandle);

constexpr int kControlTypeProperty = 30003;
constexpr int kNameProperty = 30005;
constexpr int kAutomationIdProperty = 30011;
constexpr int kWindowControlType = 50032;

template <typename Function> Function Lookup(HMODULE library, const char *name)
{
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): GetProcAddress's contract
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

} // namespace

class TWindowsUiaRootTest : public QObject {
    Q_OBJECT

private slots:
    void rootElementIsTheWindow()
    {
        HMODULE library = LoadLibraryW(L"uiautomationcore.dll");
        QVERIFY(library != nullptr);
        const auto nodeFromHandle = Lookup<TNodeFromHandle>(library, "UiaNodeFromHandle");
        const auto getPropertyValue = Lookup<TGetPropertyValue>(library, "UiaGetPropertyValue");
        const auto nodeRelease = Lookup<TNodeRelease>(library, "UiaNodeRelease");
        QVERIFY(nodeFromHandle != nullptr && getPropertyValue != nullptr && nodeRelease != nullptr);

        TfrmMain form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a window handle is what winId holds
        const auto window = reinterpret_cast<HWND>(form.winId());

        // A client asks from another thread, as another program would, while this one answers
        // the window's messages.
        struct TSeen {
            HRESULT node = E_FAIL;
            QString name;
            QString automationId;
            int controlType = 0;
        };
        TSeen seen;
        std::atomic<bool> done{false};
        std::thread client([&] {
            static_cast<void>(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            THandle node = nullptr;
            seen.node = nodeFromHandle(window, &node);
            if (SUCCEEDED(seen.node) && node != nullptr) {
                const auto text = [&](int property) {
                    VARIANT value;
                    VariantInit(&value);
                    QString result;
                    if (SUCCEEDED(getPropertyValue(node, property, &value)) &&
                        value.vt == VT_BSTR) {
                        result = QString::fromWCharArray(value.bstrVal);
                    }
                    VariantClear(&value);
                    return result;
                };
                seen.name = text(kNameProperty);
                seen.automationId = text(kAutomationIdProperty);
                VARIANT type;
                VariantInit(&type);
                if (SUCCEEDED(getPropertyValue(node, kControlTypeProperty, &type)) &&
                    type.vt == VT_I4) {
                    seen.controlType = static_cast<int>(type.lVal);
                }
                nodeRelease(node);
            }
            CoUninitialize();
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done.load(); }, 20000)) {
            // A client that hangs is left behind; the test ends all the same.
            client.detach();
            QFAIL("UI Automation's client did not answer");
        }
        client.join();
        QCOMPARE(seen.node, S_OK);
        QCOMPARE(seen.name, QStringLiteral("Quorvane"));
        QCOMPARE(seen.automationId, QStringLiteral("frmMain"));
        QCOMPARE(seen.controlType, kWindowControlType);
        FreeLibrary(library);
    }
};

QTEST_MAIN(TWindowsUiaRootTest)
#include "WindowsUiaRootTest.moc"
