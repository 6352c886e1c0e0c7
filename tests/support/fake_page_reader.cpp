// A stand-in for the page reader on Windows, where the tests cannot use
// shell scripts: it does what its own file name says.
#include <cstdio>
#include <cwchar>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    if (name == L"stalls.exe") Sleep(600000);
    // What a crash leaves as the exit status, without a debugger stepping in.
    if (name == L"crashes.exe") TerminateProcess(GetCurrentProcess(), 0xC0000005);
    if (name == L"exits-7.exe") return 7;
    if (name == L"writes-garbage.exe") std::fputs("Z", stdout);
    if (name == L"prints-environment.exe") {
        const wchar_t* block = GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            char utf8[4096];
            const int size = WideCharToMultiByte(CP_UTF8, 0, entry, -1, utf8, sizeof utf8, nullptr, nullptr);
            if (size > 0) std::printf("%s\n", utf8);
        }
    }
    return 0;
}
