#include "windows/startup.h"

#include <windows.h>

#include <cstring>

#include "windows/resources.h"

namespace windows_program {

namespace {

HANDLE Output() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out != nullptr && out != INVALID_HANDLE_VALUE) return out;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return nullptr;
  out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return out == INVALID_HANDLE_VALUE ? nullptr : out;
}

bool Written(std::string_view text) {
  HANDLE out = Output();
  if (out == nullptr) return false;
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

void Print(std::string_view text) { Written(text); }

int AnswerHelpOrVersion(int argc, char** argv, std::string_view usage, std::string_view version_line) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0) return Written(usage) ? 0 : 1;
  if (std::strcmp(argv[1], "--version") == 0) return Written(version_line) ? 0 : 1;
  return -1;
}

win32rt::ProgramIdentity Identity() {
  const int small = GetSystemMetrics(SM_CXSMICON);
  auto* icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUORREL), IMAGE_ICON, small, small, LR_DEFAULTCOLOR));
  return {L"Quorrel", icon};
}

}  // namespace windows_program
