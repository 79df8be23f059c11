/* tolvex_files.dll: the installer's plugin that tells our files from the
 * others' in the folder we install into (the folder of Tolvex 30, which holds
 * that application's own files), so that the installer and the uninstaller
 * never overwrite nor delete a file that is not ours.
 *
 * Built for NSIS's amd64-unicode target. Each function pops its arguments
 * (the first one given pops first) and pushes exactly one result; none shows
 * anything nor fails otherwise: an error is a result starting with "?".
 *
 *   tolvex_files::Sha256 PATH          lower-case hex SHA-256 of the file, or ""
 *   tolvex_files::FolderId PATH        16 hex characters naming the folder:
 *                                      case and trailing backslashes ignored
 *   tolvex_files::Foreign INSTDIR LIST the first path of LIST (or of the
 *                                      uninstaller or the record) that exists
 *                                      in INSTDIR and is not ours, "" if none
 *   tolvex_files::Record INSTDIR LIST  after the files are written: deletes the
 *                                      unchanged files of the old record that
 *                                      LIST no longer holds, writes the record
 *   tolvex_files::Remove INSTDIR       deletes the unchanged recorded files and
 *                                      the record; the kept ones, "|"-separated
 *   tolvex_files::UsersCanWrite PATH   "1" when ordinary users could write in
 *                                      PATH (or in it once made), "0", or ""
 *   tolvex_files::RunAsAdmin PARAMS    runs this installer again with
 *                                      administrator rights and PARAMS, waits:
 *                                      its exit code, or "" when refused
 *
 * LIST is a UTF-8 file with one path a line, relative to INSTDIR ('/' or '\').
 * The record, INSTDIR\tolvex-bds\instalado.txt, is UTF-8 with CRLF line ends:
 * a first line "# tolvex-bds ...", then "<64 hex> <relative path>" a line.
 * A file is ours when the record lists it with the SHA-256 of its content.
 * The record lies in a folder others may write, so a record with a path that
 * leaves INSTDIR is no record at all. Links (reparse points) are never ours.
 *
 * Built by CMake in Windows builds (CMakeLists.txt here); by hand:
 *   x86_64-w64-mingw32-gcc-posix -shared -O2 -o tolvex_files.dll tolvex_files.c
 *     -lbcrypt -ladvapi32 -static -static-libgcc
 * It must import Windows's own DLLs only: NSIS loads it from its temporary
 * folder, where no MinGW runtime is. */
#include <windows.h>
#include <aclapi.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct stack_t
{
    struct stack_t *next;
    wchar_t text[1];
} stack_t;

#define EXPORT __declspec(dllexport)
#define PATH_CHARS 32768
#define MAX_TEXT_BYTES (64u * 1024u * 1024u)
#define RECORD_FOLDER L"tolvex-bds"
#define RECORD_NAME L"tolvex-bds\\instalado.txt"
#define RECORD_TEMPORARY L"tolvex-bds\\instalado.txt.new"
#define UNINSTALLER_NAME L"tolvex-bds\\Uninstall.exe"
#define RECORD_MAGIC "# tolvex-bds"
#define RECORD_HEADER "# tolvex-bds: archivos instalados (SHA-256 y ruta)\r\n"

/* ---- NSIS's stack ---- */

typedef struct
{
    int size;
    stack_t **top;
} call_t;

static call_t call_of(int string_size, stack_t **stacktop)
{
    call_t call = {string_size > 0 ? string_size : 1024, stacktop};
    return call;
}

/* The next argument in a new buffer (an empty one when the stack is empty),
 * or NULL when out of memory. */
static wchar_t *pop_arg(call_t *call)
{
    wchar_t *text = calloc((size_t)call->size + 1, sizeof(wchar_t));
    if (!text || !call->top || !*call->top)
        return text;
    stack_t *node = *call->top;
    wcsncpy(text, node->text, (size_t)call->size);
    text[call->size] = 0;
    *call->top = node->next;
    GlobalFree(node);
    return text;
}

static void push_result(call_t *call, const wchar_t *text)
{
    if (!call->top)
        return;
    stack_t *node = GlobalAlloc(GPTR, sizeof(stack_t) + (size_t)call->size * sizeof(wchar_t));
    if (!node)
        return;
    wcsncpy(node->text, text, (size_t)call->size - 1);
    node->text[call->size - 1] = 0;
    node->next = *call->top;
    *call->top = node;
}

/* ---- SHA-256 ---- */

typedef struct
{
    BCRYPT_ALG_HANDLE algorithm;
    BCRYPT_HASH_HANDLE hash;
} sha256_t;

static int sha256_begin(sha256_t *sha)
{
    sha->algorithm = NULL;
    sha->hash = NULL;
    if (BCryptOpenAlgorithmProvider(&sha->algorithm, BCRYPT_SHA256_ALGORITHM, NULL, 0) < 0)
        return 0;
    if (BCryptCreateHash(sha->algorithm, &sha->hash, NULL, 0, NULL, 0, 0) < 0) {
        BCryptCloseAlgorithmProvider(sha->algorithm, 0);
        return 0;
    }
    return 1;
}

static int sha256_add(sha256_t *sha, const void *data, ULONG size)
{
    return BCryptHashData(sha->hash, (PUCHAR)data, size, 0) >= 0;
}

/* Ends the hash; when ok, writes its lower-case hex (64 characters and a NUL). */
static int sha256_end(sha256_t *sha, int ok, char hex[65])
{
    unsigned char digest[32];
    ok = ok && BCryptFinishHash(sha->hash, digest, sizeof digest, 0) >= 0;
    BCryptDestroyHash(sha->hash);
    BCryptCloseAlgorithmProvider(sha->algorithm, 0);
    if (ok) {
        static const char digits[] = "0123456789abcdef";
        for (int i = 0; i < 32; ++i) {
            hex[2 * i] = digits[digest[i] >> 4];
            hex[2 * i + 1] = digits[digest[i] & 15];
        }
        hex[64] = 0;
    }
    return ok;
}

static int sha256_file(const wchar_t *path, char hex[65])
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    sha256_t sha;
    int ok = sha256_begin(&sha);
    if (!ok) {
        CloseHandle(file);
        return 0;
    }
    static const DWORD chunk = 1u << 16;
    unsigned char *buffer = malloc(chunk);
    ok = buffer != NULL;
    for (DWORD got = 0; ok;) {
        ok = ReadFile(file, buffer, chunk, &got, NULL) != 0;
        if (!ok || got == 0)
            break;
        ok = sha256_add(&sha, buffer, got);
    }
    free(buffer);
    CloseHandle(file);
    return sha256_end(&sha, ok, hex);
}

/* ---- Paths ---- */

static int is_missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

/* INSTDIR as a full path without a trailing backslash (but "C:\" stays), in
 * a buffer of PATH_CHARS, or NULL. */
static wchar_t *full_folder(const wchar_t *folder)
{
    if (!folder[0])
        return NULL;
    wchar_t *full = malloc(PATH_CHARS * sizeof(wchar_t));
    DWORD length = full ? GetFullPathNameW(folder, PATH_CHARS, full, NULL) : 0;
    if (length == 0 || length >= PATH_CHARS) {
        free(full);
        return NULL;
    }
    while (length > 3 && full[length - 1] == L'\\')
        full[--length] = 0;
    return full;
}

/* ROOT\RELATIVE in a new buffer, with the \\?\ prefix when it is too long for
 * the plain form; NULL when it does not fit. */
static wchar_t *join(const wchar_t *root, const wchar_t *relative)
{
    size_t root_length = wcslen(root), length = root_length + 1 + wcslen(relative);
    wchar_t *path = malloc(PATH_CHARS * sizeof(wchar_t));
    if (!path || length + 8 >= PATH_CHARS) {
        free(path);
        return NULL;
    }
    path[0] = 0;
    if (length >= MAX_PATH - 12 && wcsncmp(root, L"\\\\", 2) != 0)
        wcscpy(path, L"\\\\?\\");
    else if (length >= MAX_PATH - 12 && wcsncmp(root, L"\\\\?\\", 4) != 0 && wcsncmp(root, L"\\\\.\\", 4) != 0) {
        wcscpy(path, L"\\\\?\\UNC\\");
        root += 2;
    }
    wcscat(path, root);
    if (root_length && root[wcslen(root) - 1] != L'\\')
        wcscat(path, L"\\");
    wcscat(path, relative);
    return path;
}

/* Makes a relative path use backslashes and checks that it stays inside its
 * folder: no root, drive or stream (':'), no empty, "." or ".." part, no part
 * ending in a dot or a space (Windows would drop them), no character Windows
 * refuses in a name. */
static int relative_path_ok(wchar_t *path)
{
    if (!path[0])
        return 0;
    for (wchar_t *c = path; *c; ++c) {
        if (*c == L'/')
            *c = L'\\';
        if (*c < 32 || wcschr(L":*?\"<>|", *c))
            return 0;
    }
    for (const wchar_t *part = path;;) {
        const wchar_t *end = wcschr(part, L'\\');
        if (!end)
            end = part + wcslen(part);
        if (end == part || end[-1] == L'.' || end[-1] == L' ')
            return 0;
        if (!*end)
            return 1;
        part = end + 1;
    }
}

static int same_path(const wchar_t *a, const wchar_t *b)
{
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

/* ---- Lists of paths (the installer's list, the record) ---- */

typedef struct
{
    wchar_t *path;
    char hash[65];
} entry_t;

typedef struct
{
    entry_t *items;
    size_t count, capacity;
} entries_t;

static void entries_free(entries_t *list)
{
    for (size_t i = 0; i < list->count; ++i)
        free(list->items[i].path);
    free(list->items);
    list->items = NULL;
    list->count = list->capacity = 0;
}

static const entry_t *entries_find(const entries_t *list, const wchar_t *path)
{
    for (size_t i = 0; i < list->count; ++i)
        if (same_path(list->items[i].path, path))
            return &list->items[i];
    return NULL;
}

/* Adds PATH (taken over; NULL when out of memory) unless the list holds it
 * already. */
static int entries_add(entries_t *list, wchar_t *path, const char *hash)
{
    if (!path)
        return 0;
    if (entries_find(list, path)) {
        free(path);
        return 1;
    }
    if (list->count == list->capacity) {
        size_t capacity = list->capacity ? 2 * list->capacity : 64;
        entry_t *items = realloc(list->items, capacity * sizeof(entry_t));
        if (!items) {
            free(path);
            return 0;
        }
        list->items = items;
        list->capacity = capacity;
    }
    entry_t *entry = &list->items[list->count++];
    entry->path = path;
    memcpy(entry->hash, hash ? hash : "", hash ? 65 : 1);
    return 1;
}

/* The whole content of a file, NUL-terminated, or NULL. */
static char *read_text(const wchar_t *path, DWORD *size)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return NULL;
    LARGE_INTEGER length;
    char *text = NULL;
    if (GetFileSizeEx(file, &length) && length.QuadPart < MAX_TEXT_BYTES) {
        text = malloc((size_t)length.QuadPart + 1);
        DWORD got = 0;
        if (text && ReadFile(file, text, (DWORD)length.QuadPart, &got, NULL) && got == (DWORD)length.QuadPart) {
            text[got] = 0;
            *size = got;
        } else {
            free(text);
            text = NULL;
        }
    }
    CloseHandle(file);
    return text;
}

/* A UTF-8 line (without its line end) as a new wide string, or NULL. */
static wchar_t *wide_of(const char *text, int size)
{
    int length = size ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, NULL, 0) : 0;
    wchar_t *wide = length > 0 && length < PATH_CHARS ? malloc(((size_t)length + 1) * sizeof(wchar_t)) : NULL;
    if (wide) {
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, size, wide, length);
        wide[length] = 0;
    }
    return wide;
}

/* Calls LINE for each line of TEXT without its line end (a byte order mark
 * skipped); stops when it returns 0. */
static int for_each_line(char *text, int (*line)(void *context, int number, const char *start, int size), void *context)
{
    char *start = text;
    if ((unsigned char)start[0] == 0xEF && (unsigned char)start[1] == 0xBB && (unsigned char)start[2] == 0xBF)
        start += 3;
    for (int number = 0; *start; ++number) {
        char *end = strchr(start, '\n');
        char *next = end ? end + 1 : start + strlen(start);
        if (!end)
            end = next;
        if (end > start && end[-1] == '\r')
            --end;
        if (!line(context, number, start, (int)(end - start)))
            return 0;
        start = next;
    }
    return 1;
}

static int blank(const char *start, int size)
{
    for (int i = 0; i < size; ++i)
        if (start[i] != ' ' && start[i] != '\t')
            return 0;
    return 1;
}

static int add_listed(void *context, int number, const char *start, int size)
{
    (void)number;
    if (blank(start, size))
        return 1;
    wchar_t *path = wide_of(start, size);
    if (!path || !relative_path_ok(path)) {
        free(path);
        return 0;
    }
    return entries_add(context, path, NULL);
}

/* The installer's list; NULL and a reason on failure. */
static const wchar_t *read_list(const wchar_t *file, entries_t *list)
{
    DWORD size;
    char *text = read_text(file, &size);
    if (!text)
        return L"?cannot read the list";
    int ok = strlen(text) == size && for_each_line(text, add_listed, list);
    free(text);
    if (!ok) {
        entries_free(list);
        return L"?bad path in the list";
    }
    return NULL;
}

static int add_recorded(void *context, int number, const char *start, int size)
{
    if (number == 0)
        return size >= (int)strlen(RECORD_MAGIC) && memcmp(start, RECORD_MAGIC, strlen(RECORD_MAGIC)) == 0;
    if (size == 0)
        return 1;
    if (size < 66 || start[64] != ' ')
        return 0;
    char hash[65];
    for (int i = 0; i < 64; ++i) {
        if (!strchr("0123456789abcdef", start[i]) || !start[i])
            return 0;
        hash[i] = start[i];
    }
    hash[64] = 0;
    wchar_t *path = wide_of(start + 65, size - 65);
    if (!path || !relative_path_ok(path)) {
        free(path);
        return 0;
    }
    return entries_add(context, path, hash);
}

enum { RECORD_ABSENT, RECORD_VALID, RECORD_INVALID };

/* Reads ROOT's record into LIST when it is valid. */
static int read_record(const wchar_t *root, entries_t *list)
{
    wchar_t *path = join(root, RECORD_NAME);
    if (!path)
        return RECORD_INVALID;
    DWORD attributes = GetFileAttributesW(path);
    int state = RECORD_INVALID;
    if (attributes == INVALID_FILE_ATTRIBUTES && is_missing(GetLastError())) {
        state = RECORD_ABSENT;
    } else if (attributes != INVALID_FILE_ATTRIBUTES
               && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        DWORD size;
        char *text = read_text(path, &size);
        if (text && strlen(text) == size && size > 0 && for_each_line(text, add_recorded, list))
            state = RECORD_VALID;
        free(text);
    }
    free(path);
    if (state != RECORD_VALID)
        entries_free(list);
    return state;
}

/* Whether FULL is a plain file with the content ENTRY records. */
static int unchanged(const wchar_t *full, const entry_t *entry)
{
    char hash[65];
    DWORD attributes = GetFileAttributesW(full);
    return attributes != INVALID_FILE_ATTRIBUTES
           && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) && sha256_file(full, hash)
           && strcmp(hash, entry->hash) == 0;
}

/* Whether something is at FULL and, when so, whether it can be ours at all
 * (a plain file). */
enum { NOTHING, PLAIN_FILE, SOMETHING_ELSE };

static int what_is_at(const wchar_t *full)
{
    DWORD attributes = GetFileAttributesW(full);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return is_missing(GetLastError()) ? NOTHING : SOMETHING_ELSE;
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT) ? SOMETHING_ELSE : PLAIN_FILE;
}

/* The first of PATH's folders that exists as something other than a plain
 * folder (a file, a link), copied into FOLDER (of PATH_CHARS); 0 when none. */
static int blocked_folder(const wchar_t *root, const wchar_t *path, wchar_t *folder)
{
    for (const wchar_t *end = wcschr(path, L'\\'); end; end = wcschr(end + 1, L'\\')) {
        memcpy(folder, path, (size_t)(end - path) * sizeof(wchar_t));
        folder[end - path] = 0;
        wchar_t *full = join(root, folder);
        DWORD attributes = full ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
        int blocked = !full
                      || (attributes == INVALID_FILE_ATTRIBUTES ? !is_missing(GetLastError())
                                                                : (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                                                                      || !(attributes & FILE_ATTRIBUTE_DIRECTORY));
        free(full);
        if (blocked)
            return 1;
    }
    return 0;
}

/* Deletes ROOT\PATH when it is a plain file with the content ENTRY records
 * (any content without ENTRY), reached through plain folders only: a link in
 * the way could lead out of ROOT. Returns whether nothing is left there. */
static int delete_if_unchanged(const wchar_t *root, const wchar_t *path, const entry_t *entry)
{
    wchar_t *full = join(root, path), *scratch = malloc(PATH_CHARS * sizeof(wchar_t));
    int gone = 0;
    if (full && scratch && !blocked_folder(root, path, scratch)) {
        int what = what_is_at(full);
        gone = what == NOTHING;
        if (what == PLAIN_FILE && (!entry || unchanged(full, entry)))
            gone = DeleteFileW(full);
    }
    free(scratch);
    free(full);
    return gone;
}

/* Removes the empty folders under FOLDER, bottom-up, and FOLDER itself when
 * SELF and it ends up empty. Links are neither followed nor removed. */
static void remove_empty_folders(const wchar_t *folder, int self)
{
    DWORD attributes = GetFileAttributesW(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return;
    wchar_t *pattern = join(folder, L"*");
    WIN32_FIND_DATAW found;
    HANDLE search = pattern ? FindFirstFileW(pattern, &found) : INVALID_HANDLE_VALUE;
    free(pattern);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                && !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && wcscmp(found.cFileName, L".") != 0
                && wcscmp(found.cFileName, L"..") != 0) {
                wchar_t *inner = join(folder, found.cFileName);
                if (inner)
                    remove_empty_folders(inner, 1);
                free(inner);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    if (self)
        RemoveDirectoryW(folder);
}

/* ---- Sha256, FolderId ---- */

EXPORT void __cdecl Sha256(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *path = pop_arg(&call);
    char hash[65];
    wchar_t result[65] = L"";
    if (path && path[0] && sha256_file(path, hash))
        MultiByteToWideChar(CP_UTF8, 0, hash, -1, result, 65);
    push_result(&call, result);
    free(path);
}

EXPORT void __cdecl FolderId(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *path = pop_arg(&call);
    wchar_t result[17] = L"";
    if (path) {
        int length = (int)wcslen(path);
        while (length > 0 && path[length - 1] == L'\\')
            --length;
        CharLowerBuffW(path, (DWORD)length);
        int bytes = length ? WideCharToMultiByte(CP_UTF8, 0, path, length, NULL, 0, NULL, NULL) : 0;
        char *utf8 = malloc((size_t)bytes + 1);
        sha256_t sha;
        char hash[65];
        if (utf8
            && (length == 0
                || (bytes > 0 && WideCharToMultiByte(CP_UTF8, 0, path, length, utf8, bytes, NULL, NULL) == bytes))
            && sha256_begin(&sha) && sha256_end(&sha, sha256_add(&sha, utf8, (ULONG)bytes), hash)) {
            MultiByteToWideChar(CP_UTF8, 0, hash, 16, result, 16);
            result[16] = 0;
        }
        free(utf8);
    }
    push_result(&call, result);
    free(path);
}

/* ---- Foreign ---- */

/* Whether ROOT\PATH is free for us to write: nothing there, or our file. */
static int ours_or_free(const wchar_t *root, const wchar_t *path, int record_state, const entries_t *record)
{
    wchar_t *full = join(root, path);
    if (!full)
        return 0;
    int what = what_is_at(full), ok = what == NOTHING;
    if (what == PLAIN_FILE) {
        const entry_t *entry = record_state == RECORD_VALID ? entries_find(record, path) : NULL;
        ok = same_path(path, RECORD_NAME) ? record_state == RECORD_VALID : entry && unchanged(full, entry);
    }
    free(full);
    return ok;
}

/* Pops INSTDIR and LIST, the arguments of Foreign and Record: sets ROOT to
 * INSTDIR in full (to be freed) and reads LIST; returns NULL, or the reason of
 * a failure. */
static const wchar_t *pop_folder_and_list(call_t *call, wchar_t **root, entries_t *list)
{
    wchar_t *folder = pop_arg(call), *list_file = pop_arg(call);
    const wchar_t *result = L"?out of memory";
    *root = NULL;
    if (folder && list_file) {
        *root = full_folder(folder);
        result = *root && what_is_at(*root) != PLAIN_FILE ? read_list(list_file, list) : L"?no folder";
    }
    free(list_file);
    free(folder);
    return result;
}

EXPORT void __cdecl Foreign(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *root, *blocker = malloc(PATH_CHARS * sizeof(wchar_t));
    entries_t list = {0}, record = {0};
    const wchar_t *result = pop_folder_and_list(&call, &root, &list);
    if (!result && !blocker)
        result = L"?out of memory";
    if (!result) {
        int state = read_record(root, &record);
        result = L"";
        int ok = entries_add(&list, _wcsdup(UNINSTALLER_NAME), NULL) && entries_add(&list, _wcsdup(RECORD_NAME), NULL);
        if (!ok)
            result = L"?out of memory";
        for (size_t i = 0; ok && i < list.count; ++i) {
            const wchar_t *path = list.items[i].path;
            if (!blocked_folder(root, path, blocker)) {
                if (ours_or_free(root, path, state, &record))
                    continue;
                wcscpy(blocker, path);
            }
            result = blocker;
            break;
        }
    }
    push_result(&call, result);
    entries_free(&list);
    entries_free(&record);
    free(blocker);
    free(root);
}

/* ---- Record ---- */

static int append(char **text, size_t *size, size_t *capacity, const char *more, size_t length)
{
    if (*size + length + 1 > *capacity) {
        size_t wanted = 2 * (*size + length + 1) + 4096;
        char *bigger = realloc(*text, wanted);
        if (!bigger)
            return 0;
        *text = bigger;
        *capacity = wanted;
    }
    memcpy(*text + *size, more, length);
    *size += length;
    (*text)[*size] = 0;
    return 1;
}

/* The record's line of PATH ("<hash> <path>\r\n") appended to TEXT. */
static int append_line(char **text, size_t *size, size_t *capacity, const char *hash, const wchar_t *path)
{
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, NULL, 0, NULL, NULL);
    char *utf8 = bytes > 0 ? malloc((size_t)bytes) : NULL;
    int ok = utf8 && WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8, bytes, NULL, NULL) == bytes
             && append(text, size, capacity, hash, 64) && append(text, size, capacity, " ", 1)
             && append(text, size, capacity, utf8, (size_t)bytes - 1) && append(text, size, capacity, "\r\n", 2);
    free(utf8);
    return ok;
}

/* Writes TEXT as ROOT's record: a new file beside it, then put in its place. */
static int write_record(const wchar_t *root, const char *text, size_t size)
{
    wchar_t *folder = join(root, RECORD_FOLDER), *temporary = join(root, RECORD_TEMPORARY),
            *record = join(root, RECORD_NAME);
    int ok = folder && temporary && record
             && (CreateDirectoryW(folder, NULL) || GetLastError() == ERROR_ALREADY_EXISTS);
    HANDLE file = ok ? CreateFileW(temporary, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL)
                     : INVALID_HANDLE_VALUE;
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        ok = WriteFile(file, text, (DWORD)size, &written, NULL) && written == size && FlushFileBuffers(file);
        CloseHandle(file);
        ok = ok && MoveFileExW(temporary, record, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!ok)
            DeleteFileW(temporary);
    } else {
        ok = 0;
    }
    free(folder);
    free(temporary);
    free(record);
    return ok;
}

/* Deletes the files of the old record that the new list no longer holds and
 * that nobody changed since, then the folders that became empty. */
static void drop_old_files(const wchar_t *root, const entries_t *list)
{
    entries_t old = {0};
    if (read_record(root, &old) != RECORD_VALID)
        return;
    for (size_t i = 0; i < old.count; ++i) {
        const entry_t *entry = &old.items[i];
        if (entries_find(list, entry->path) || same_path(entry->path, UNINSTALLER_NAME)
            || same_path(entry->path, RECORD_NAME))
            continue;
        delete_if_unchanged(root, entry->path, entry);
    }
    entries_free(&old);
    wchar_t *folder = join(root, RECORD_FOLDER);
    if (folder)
        remove_empty_folders(folder, 0);
    free(folder);
}

/* The new record's text in TEXT; NULL, or the reason of a failure in
 * REASON (of PATH_CHARS). */
static const wchar_t *record_text(const wchar_t *root, const entries_t *list, char **text, size_t *size,
                                  wchar_t *reason)
{
    size_t capacity = 0;
    if (!append(text, size, &capacity, RECORD_HEADER, strlen(RECORD_HEADER)))
        return L"?out of memory";
    for (size_t i = 0; i <= list->count; ++i) {
        /* The listed files, then the uninstaller when it is there. */
        const wchar_t *path = i < list->count ? list->items[i].path : UNINSTALLER_NAME;
        if (same_path(path, RECORD_NAME) || (i < list->count && same_path(path, UNINSTALLER_NAME)))
            continue;
        wchar_t *full = join(root, path);
        char hash[65];
        int what = full ? what_is_at(full) : SOMETHING_ELSE;
        int hashed = what == PLAIN_FILE && sha256_file(full, hash);
        free(full);
        if (i == list->count && what == NOTHING)
            break;
        if (!hashed) {
            _snwprintf(reason, PATH_CHARS - 1, L"?cannot read %ls", path);
            reason[PATH_CHARS - 1] = 0;
            return reason;
        }
        if (!append_line(text, size, &capacity, hash, path))
            return L"?out of memory";
    }
    return NULL;
}

EXPORT void __cdecl Record(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *root, *reason = malloc(PATH_CHARS * sizeof(wchar_t));
    entries_t list = {0};
    char *text = NULL;
    size_t size = 0;
    const wchar_t *result = pop_folder_and_list(&call, &root, &list);
    if (!result && !reason)
        result = L"?out of memory";
    if (!result) {
        drop_old_files(root, &list);
        result = record_text(root, &list, &text, &size, reason);
    }
    if (!result)
        result = write_record(root, text, size) ? L"" : L"?cannot write the record";
    push_result(&call, result);
    free(text);
    entries_free(&list);
    free(reason);
    free(root);
}

/* ---- Remove ---- */

/* Adds PATH to the "|"-separated list KEPT when it fits in ROOM characters. */
static void add_kept(wchar_t *kept, size_t *used, size_t room, const wchar_t *path)
{
    size_t length = wcslen(path);
    if (*used + (*used ? 1 : 0) + length > room)
        return;
    if (*used)
        kept[(*used)++] = L'|';
    wcscpy(kept + *used, path);
    *used += length;
}

EXPORT void __cdecl Remove(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *folder = pop_arg(&call);
    wchar_t *root = folder ? full_folder(folder) : NULL;
    wchar_t *kept = calloc((size_t)call.size + 1, sizeof(wchar_t));
    entries_t record = {0};
    const wchar_t *result = L"?no record";
    if (!kept)
        result = L"?out of memory";
    else if (root && read_record(root, &record) == RECORD_VALID) {
        size_t used = 0;
        for (size_t i = 0; i <= record.count; ++i) {
            /* The recorded files, then the record itself. */
            const entry_t *entry = i < record.count ? &record.items[i] : NULL;
            const wchar_t *path = entry ? entry->path : RECORD_NAME;
            if (entry && same_path(path, RECORD_NAME))
                continue;
            int gone = delete_if_unchanged(root, path, entry);
            if (!gone)
                add_kept(kept, &used, (size_t)call.size - 1, path);
        }
        wchar_t *own = join(root, RECORD_FOLDER);
        if (own)
            remove_empty_folders(own, 1);
        free(own);
        result = kept;
    }
    push_result(&call, result);
    entries_free(&record);
    free(kept);
    free(root);
    free(folder);
}

/* ---- UsersCanWrite ---- */

/* Whether ACL gives one of the groups of ordinary users a right to add,
 * change or delete files. With INHERITED_ONLY, only the entries that a
 * folder made inside would inherit count. Denials are not weighed: saying
 * "writable" too often is the safe side. */
static int acl_lets_users_write(PACL acl, int inherited_only)
{
    static const WELL_KNOWN_SID_TYPE users[] = {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid,
                                                WinInteractiveSid};
    const DWORD writes = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER;
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    BYTE sids[4][SECURITY_MAX_SID_SIZE];
    for (int i = 0; i < 4; ++i) {
        DWORD size = SECURITY_MAX_SID_SIZE;
        if (!CreateWellKnownSid(users[i], NULL, sids[i], &size))
            return 1;
    }
    for (DWORD index = 0; index < acl->AceCount; ++index) {
        ACCESS_ALLOWED_ACE *ace;
        if (!GetAce(acl, index, (void **)&ace))
            return 1;
        if (ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE && ace->Header.AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE)
            continue;
        if (inherited_only && !(ace->Header.AceFlags & (CONTAINER_INHERIT_ACE | OBJECT_INHERIT_ACE)))
            continue;
        ACCESS_MASK mask = ace->Mask;
        MapGenericMask(&mask, &mapping);
        if (!(mask & writes))
            continue;
        for (int i = 0; i < 4; ++i)
            if (EqualSid((PSID)&ace->SidStart, sids[i]))
                return 1;
    }
    return 0;
}

EXPORT void __cdecl UsersCanWrite(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)parent, (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *path = pop_arg(&call);
    wchar_t *full = path ? full_folder(path) : NULL;
    const wchar_t *result = L"";
    /* The folder, or the nearest one above that exists (whose inheritable
     * entries a new folder would get). */
    for (int inherited_only = 0; full && full[0]; inherited_only = 1) {
        PACL acl = NULL;
        PSECURITY_DESCRIPTOR descriptor = NULL;
        DWORD error = GetNamedSecurityInfoW(full, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &acl, NULL,
                                            &descriptor);
        if (error == ERROR_SUCCESS) {
            result = !acl || acl_lets_users_write(acl, inherited_only) ? L"1" : L"0";
            LocalFree(descriptor);
            break;
        }
        /* One folder up; at the root there is none. */
        size_t length = wcslen(full);
        wchar_t *last = wcsrchr(full, L'\\');
        if (!is_missing(error) || !last)
            break;
        last[last > full && last[-1] == L':' ? 1 : 0] = 0;
        if (wcslen(full) == length)
            break;
    }
    push_result(&call, result);
    free(full);
    free(path);
}

/* Starts the running installer (or uninstaller) again with administrator
 * rights, with PARAMETERS, and waits for it: Windows asks the user (UAC).
 * Pushes its exit code, or "" when it did not start (the user said no). */
EXPORT void __cdecl RunAsAdmin(HWND parent, int string_size, wchar_t *variables, stack_t **stacktop, void *extra)
{
    (void)variables, (void)extra;
    call_t call = call_of(string_size, stacktop);
    wchar_t *parameters = pop_arg(&call);
    wchar_t *program = calloc(PATH_CHARS, sizeof(wchar_t));
    wchar_t result[16] = L"";
    DWORD length = program ? GetModuleFileNameW(NULL, program, PATH_CHARS) : 0;
    if (parameters && length > 0 && length < PATH_CHARS) {
        SHELLEXECUTEINFOW run;
        ZeroMemory(&run, sizeof run);
        run.cbSize = sizeof run;
        run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
        run.hwnd = parent;
        run.lpVerb = L"runas";
        run.lpFile = program;
        run.lpParameters = parameters;
        run.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&run) && run.hProcess) {
            DWORD code = 1;
            WaitForSingleObject(run.hProcess, INFINITE);
            GetExitCodeProcess(run.hProcess, &code);
            CloseHandle(run.hProcess);
            wsprintfW(result, L"%lu", code);
        }
    }
    push_result(&call, result);
    free(program);
    free(parameters);
}
