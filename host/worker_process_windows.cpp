// Worker processes on Windows: this program started again to do one job,
// handing its text back in a temporary file.
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "host/text_file.h"
#include "host/worker_process.h"

namespace tavrin::host {
namespace {

// A fresh empty file in the temporary folder, or an empty name.
std::wstring temporary_file() {
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // A length above MAX_PATH means the folder did not fit in the buffer. The 0 makes
    // GetTempFileNameW pick a unique name and create the file, so whoever takes the path must also
    // delete it.
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"tvr", 0, path) == 0) return {};
    return path;
}

// The null device, inheritable: the worker's standard handles, so that the
// engines' status lines go nowhere.
HANDLE null_device() {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// `text` in a fresh temporary file, open for reading by the process about to
// start (inheritable), and gone once the last handle to it is closed.
HANDLE input_file(const std::string& text) {
    const std::wstring path = temporary_file();
    if (path.empty()) return INVALID_HANDLE_VALUE;
    const HANDLE writing =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    bool written = writing != INVALID_HANDLE_VALUE;
    for (size_t done = 0; written && done < text.size();) {
        DWORD n = 0;
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size() - done, 1u << 20));
        written = WriteFile(writing, text.data() + done, piece, &n, nullptr) && n > 0;
        done += n;
    }
    if (writing != INVALID_HANDLE_VALUE) CloseHandle(writing);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE reading = written ? CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                 &inherit, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr)
                                   : INVALID_HANDLE_VALUE;
    if (reading == INVALID_HANDLE_VALUE) DeleteFileW(path.c_str());
    return reading;
}

// Appends to `text`, so a read that fails midway returns false but leaves the part already read.
bool read_output_file(const std::wstring& path, std::string& text) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// Ends ownership of the handle and the file; the output text and index stay usable.
void release(WorkerProcess& process) {
    CloseHandle(process.process);
    process.process = nullptr;
    DeleteFileW(process.output_path.c_str());
}

}  // namespace

bool start_worker_process(const WorkerJob& job, size_t index, WorkerProcess& process) {
    wchar_t program[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH || job.output_option.empty()) return false;
    const std::wstring output_path = temporary_file();
    if (output_path.empty()) return false;
    std::wstring command = GetCommandLineW();
    // The command line as it came, in UTF-16, so that names in any letters
    // reach the worker as typed. The job's arguments are the program's own
    // option names and numbers.
    for (const std::string& argument : job.arguments) command += L" " + wide_of(argument);
    command += L" " + wide_of(job.output_option) + L" \"" + output_path + L"\"";

    const HANDLE null = null_device();
    const HANDLE input = job.standard_input.empty() ? null : input_file(job.standard_input);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = startup.hStdError = null;
    PROCESS_INFORMATION info{};
    const BOOL started = input != INVALID_HANDLE_VALUE && CreateProcessW(program, command.data(), nullptr, nullptr,
                                                                         TRUE, 0, nullptr, nullptr, &startup, &info);
    if (input != null && input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (null != INVALID_HANDLE_VALUE) CloseHandle(null);
    if (!started) {
        DeleteFileW(output_path.c_str());
        return false;
    }
    CloseHandle(info.hThread);
    process = WorkerProcess{};
    process.process = info.hProcess;
    process.output_path = output_path;
    process.index = index;
    return true;
}

// Returns the position in `running` of a finished process, or running.size() on timeout or
// failure. A negative timeout waits without limit.
size_t wait_for_worker_process(std::vector<WorkerProcess>& running, int timeout_ms) {
    // The callers run at most MAXIMUM_WAIT_OBJECTS (64) processes at a time.
    HANDLE handles[MAXIMUM_WAIT_OBJECTS] = {};
    const DWORD count = static_cast<DWORD>(std::min<size_t>(running.size(), MAXIMUM_WAIT_OBJECTS));
    for (DWORD i = 0; i < count; ++i) handles[i] = running[i].process;
    const DWORD which =
        WaitForMultipleObjects(count, handles, FALSE, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    return which >= WAIT_OBJECT_0 && which < WAIT_OBJECT_0 + count ? which - WAIT_OBJECT_0 : running.size();
}

bool finish_worker_process(WorkerProcess& process, std::string& error) {
    WaitForSingleObject(process.process, INFINITE);
    // Preset to failure, in case the exit code cannot be obtained.
    DWORD status = 1;
    GetExitCodeProcess(process.process, &status);
    // The file must be read before release deletes it.
    const bool read = status == 0 && read_output_file(process.output_path, process.output);
    release(process);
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
    return true;
}

void stop_worker_process(WorkerProcess& process) {
    TerminateProcess(process.process, 1);
    // TerminateProcess returns before the process is gone; waiting lets its handles close before
    // the file is deleted.
    WaitForSingleObject(process.process, INFINITE);
    release(process);
}

}  // namespace tavrin::host

#endif
