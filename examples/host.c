/* A minimal host: loads the engine library at run time, asks it for White's
 * move from the start position and prints the move and the status line.
 *
 *   host [LIBRARY]     LIBRARY defaults to Tavrin.dll or libtavrin.so
 */
#include <stdio.h>
#include <string.h>

#include "tavrin.h"

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
typedef FARPROC Symbol;
#define LOAD(path) LoadLibraryA(path)
#define FIND(library, name) GetProcAddress(library, name)
#define DEFAULT_LIBRARY "Tavrin.dll"
#else
#include <dlfcn.h>
typedef void* Library;
typedef void* Symbol;
#define LOAD(path) dlopen(path, RTLD_NOW)
#define FIND(library, name) dlsym(library, name)
#define DEFAULT_LIBRARY "libtavrin.so"
#endif

/* Why the library or one of its functions could not be loaded, in the
 * loader's own words. Windows' messages may hold "%1" for the file, which
 * is put in here ("%1 is not a valid Win32 application"). */
static const char* loader_error(const char* path) {
#ifdef _WIN32
    static char text[1024];
    char message[512];
    const DWORD code = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0, message,
                                  sizeof message, NULL);
    size_t in = 0, out = 0;
    while (length > 0 && (message[length - 1] == '\n' || message[length - 1] == '\r')) message[--length] = '\0';
    if (length == 0) {
        sprintf(text, "Windows error %lu", (unsigned long)code);
        return text;
    }
    for (in = 0; message[in] != '\0' && out + 1 < sizeof text; ++in) {
        if (message[in] == '%' && message[in + 1] == '1') {
            size_t k;
            for (k = 0; path[k] != '\0' && out + 1 < sizeof text; ++k) text[out++] = path[k];
            ++in;
        } else {
            text[out++] = message[in];
        }
    }
    text[out] = '\0';
    return text;
#else
    const char* text = dlerror();
    (void)path;
    return text != NULL ? text : "the loader gives no reason";
#endif
}

/* The square number of board[x][y]. */
static int square(const int xy[2]) { return 4 * xy[1] + 4 - xy[0] / 2; }

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : DEFAULT_LIBRARY;
    Library library = LOAD(path);
    Symbol symbol;
    TavrinGetMove getmove;
    int board[8][8] = {{0}};
    char status[TAVRIN_STATUS_MAX + 1] = "";
    struct HostMove move;
    int stop = 0, x, y, result;

    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", path, loader_error(path));
        return 1;
    }
    if ((symbol = FIND(library, "getmove")) == NULL) {
        fprintf(stderr, "%s has no getmove: %s\n", path, loader_error(path));
        return 1;
    }
    memcpy(&getmove, &symbol, sizeof getmove); /* C has no cast to a function pointer */
    /* Black men on ranks 8 to 6 (y = 0..2), White men on ranks 3 to 1. */
    for (x = 0; x < 8; ++x)
        for (y = 0; y < 8; ++y)
            if ((x + y) % 2 == 0 && (y < 3 || y > 4)) board[x][y] = y < 3 ? 6 : 5;

    result = getmove(board, 1, 0.5, status, &stop, 0, 0, &move);
    if (result == 0) {
        fprintf(stderr, "the engine refused the request\n");
        return 1;
    }
    printf("\nWhite plays %d-%d (result %d)\nstatus: %s\n", square(move.from_square), square(move.to_square), result,
           status);
    return 0;
}
