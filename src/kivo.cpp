// Program entry: start-up values, log, main window, message loop, tear-down.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "kivo_main_win.h"
#include "uLib.h"
#include "uLog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    lib::LibStartup();
    LogStartup();
    // COM for the document properties and the shell; apartment-threaded, as
    // the shell's own services expect of a window thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    int exitCode = 0;
    {
        TFkivo form;
        if (form.Create(instance)) exitCode = form.Run();
    }
    if (SUCCEEDED(com)) CoUninitialize();
    LogTeardown();
    lib::LibTeardown();
    return exitCode;
}
