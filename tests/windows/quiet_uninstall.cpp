// quiet_uninstall.exe NAME: what a package manager does with an entry of
// the programs list: reads the QuietUninstallString of
// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\NAME, runs that
// command line as it stands (CreateProcess, no shell of its own), waits for
// the process it started and ends with its status. Status 125 when there is
// no such entry or the command cannot be started.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quiet_uninstall NAME\n");
    return 125;
  }
  const std::string name = argv[1];  // the entry's key, in ASCII
  const std::wstring key =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + std::wstring(name.begin(), name.end());
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"QuietUninstallString", RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    std::fwprintf(stderr, L"no QuietUninstallString in HKCU\\%ls\n", key.c_str());
    return 125;
  }
  std::vector<wchar_t> command(bytes / sizeof(wchar_t) + 1);
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"QuietUninstallString", RRF_RT_REG_SZ, nullptr, command.data(),
                   &bytes) != ERROR_SUCCESS)
    return 125;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fwprintf(stderr, L"cannot start %ls: error %lu\n", command.data(), GetLastError());
    return 125;
  }
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hProcess);
  return static_cast<int>(status);
}
