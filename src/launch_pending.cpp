// Temporary: the launching helpers land with their own tests.
#include "uKivo_win.h"

namespace kivo {
void DdeExecute(const std::string&, const std::string&, const std::string&, const std::string&) {}
void RunProcess(const std::string&, const std::string&, const std::string&) {}
void ShellOpen(const std::string&, const std::string&, const std::string&) {}
BOOL CALLBACK ActivateWindowByTitle(HWND, LPARAM) { return TRUE; }
}  // namespace kivo
