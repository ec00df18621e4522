#include "windows/startup.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "platform/win32/wide.h"
#include "windows/resources.h"

namespace windows_program {

namespace {

// The console of the process that started this one; or the console this one
// is already on, as Wine puts a GUI program started from a console on it.
HANDLE ParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return nullptr;
  HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return out == INVALID_HANDLE_VALUE ? nullptr : out;
}

// Writes what is left of `text`, taking off what was written.
bool WriteAll(HANDLE out, std::string_view& text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return false;
    text.remove_prefix(written);
  }
  return true;
}

// A shell's console handles can come along as the standard output of a GUI
// program that is on no console (so Wine's cmd starts one): nothing can be
// written through them, and the text goes to that console instead.
bool Written(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const std::size_t size = text.size();
  if (out != nullptr && out != INVALID_HANDLE_VALUE && WriteAll(out, text)) return true;
  if (text.size() != size) return false;  // part of it went out there
  HANDLE console = ParentConsole();
  return console != nullptr && WriteAll(console, text);
}

}  // namespace

void Print(std::string_view text) { Written(text); }

int AnswerHelpOrVersion(int argc, char** argv, std::string_view usage, std::string_view version_line) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0) return Written(usage) ? 0 : 1;
  if (std::strcmp(argv[1], "--version") == 0) return Written(version_line) ? 0 : 1;
  return -1;
}

int RefuseArguments(std::string_view message, std::string_view usage) {
  constexpr int kExitUsage = 2;
  const std::string text = std::string(message) + "\r\n" + std::string(usage);
  if (Written(text)) return kExitUsage;
  MessageBoxW(nullptr, win32rt::Wide(text).c_str(), Identity().Name.c_str(), MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
  return kExitUsage;
}

win32rt::ProgramIdentity Identity() {
  const int small = GetSystemMetrics(SM_CXSMICON);
  auto* icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_QUORREL), IMAGE_ICON, small, small, LR_DEFAULTCOLOR));
  return {L"Quorrel", icon};
}

}  // namespace windows_program
