// Game processes on Windows: this program started again to play one game,
// handing its output back in a temporary file.
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "host/game_process.h"

namespace tavrin::host {
namespace {

// Widens byte by byte, which suits ASCII text such as the option names. The cast through unsigned
// char keeps bytes above 127 from being sign-extended.
std::wstring widened(const char* text) {
    std::wstring wide;
    while (*text != '\0') wide += static_cast<wchar_t>(static_cast<unsigned char>(*text++));
    return wide;
}

// A fresh empty file in the temporary folder, or an empty name.
std::wstring temporary_file() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH means that the folder did not fit the buffer. Passing 0 as the
    // number makes GetTempFileNameW pick a free name and create the file, which reserves it for
    // this game.
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"tvr", 0, path) == 0) return {};
    return path;
}

// The null device, inheritable: the game's standard handles, so that the
// engines' status lines go nowhere.
HANDLE null_device() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, OPEN_EXISTING, 0, nullptr);
}

bool read_output_file(const std::wstring& path, std::string& text) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    // fread gives 0 both at the end of the file and on an error, so only ferror tells a whole file
    // from a broken read.
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

// The players and options go unused because the child works them out again from the repeated
// command line; the round alone tells it which game to play.
bool start_game_process(const MatchPlayer[2], const ScheduledGame& game, const MatchOptions&,
                        size_t index, GameProcess& process) {
    wchar_t program[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring output_path = temporary_file();
    if (output_path.empty()) return false;
    std::wstring command = GetCommandLineW();
    command += L" " + widened(GAME_PROCESS_OPTION) + L" " + std::to_wstring(game.round) + L" " +
               widened(GAME_OUTPUT_OPTION) + L" \"" + output_path + L"\"";

    const HANDLE null = null_device();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, hence the string of our own. Handle
    // inheritance must be on for the child to receive the null device.
    const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &info);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!started) {
        DeleteFileW(output_path.c_str());
        return false;
    }
    // The thread handle is not needed, but the process handle stays open until finish_game_process
    // has read the exit status.
    CloseHandle(info.hThread);
    process = GameProcess{};
    process.process = info.hProcess;
    process.output_path = output_path;
    process.index = index;
    return true;
}

size_t wait_for_game_process(std::vector<GameProcess>& running) {
    // The match runs at most MAXIMUM_WAIT_OBJECTS (64) games at a time.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
    const DWORD count = static_cast<DWORD>(std::min<size_t>(running.size(), MAXIMUM_WAIT_OBJECTS));
    for (DWORD i = 0; i < count; ++i) handles[i] = running[i].process;
    const DWORD which = WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    // The wait's result is WAIT_OBJECT_0 plus a position in `handles`. If the wait fails, position
    // 0 is returned, and finish_game_process then waits for that process itself.
    return which >= WAIT_OBJECT_0 && which < WAIT_OBJECT_0 + count ? which - WAIT_OBJECT_0 : 0;
}

bool finish_game_process(GameProcess& process, int move_cap, MatchGame& played, std::string& error) {
    WaitForSingleObject(process.process, INFINITE);
    // Starts as a failure, so that a status that cannot be fetched is not taken for success.
    DWORD status = 1;
    GetExitCodeProcess(process.process, &status);
    CloseHandle(process.process);
    process.process = nullptr;
    std::string text;
    const bool read = status == 0 && read_output_file(process.output_path, text);
    // The file is removed whether or not the game succeeded; by now its text is in memory.
    DeleteFileW(process.output_path.c_str());
    if (status != 0) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "its process failed (exit status 0x%lx)",
                      static_cast<unsigned long>(status));
        error = reason;
        return false;
    }
    if (!read) {
        error = "its output cannot be read";
        return false;
    }
    return read_game_process_output(text, move_cap, played, error);
}

}  // namespace tavrin::host

#endif
