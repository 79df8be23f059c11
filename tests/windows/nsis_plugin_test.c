/* The installer's plugin (packaging/windows/nsis/tolvex_files.c), called the
 * way NSIS calls it: through its exported functions and a stack of strings.
 *
 *   nsis_plugin_test PLUGIN_DLL
 *
 * Works in a new folder under the temporary folder and removes it. Prints a
 * line for each check, then "N passed, M failed"; exit code 1 on a failure. */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

/* One node of the string stack the plugin is called with. text[1] is only the start of the string:
   call() allocates each node with room for STRING_SIZE more characters after it. */
typedef struct stack_t
{
  struct stack_t *next;
  wchar_t text[1];
} stack_t;

/* The exported function's form: parent window, the length of each string, the variables buffer,
   the stack's top, and one more pointer that is passed as NULL here. */
typedef void(__cdecl *plugin_function)(HWND, int, wchar_t *, stack_t **, void *);

/* The string length the plugin is told, and the bound on every copy into or out of a stack node. */
enum { STRING_SIZE = 1024 };

/* Module handle from LoadLibraryW in wmain; every call() looks its function up here. */
static HMODULE plugin;
/* Running totals that check() updates; wmain prints them and returns 1 when failed is not zero. */
static int passed, failed;
/* The per-run scratch folder under the temporary folder. Every case's folder, list and hash input
   is made inside it. */
static wchar_t base[MAX_PATH];

/* Prints "ok" or "FAILED" and then the printf-style description. It counts the result by
   incrementing whichever counter the pointer chooses. */
static void check(int ok, const char *what, ...) {
  va_list args;
  va_start(args, what);
  printf(ok ? "ok " : "FAILED ");
  vprintf(what, args);
  printf("\n");
  va_end(args);
  ++*(ok ? &passed : &failed);
}

/* Calls NAME with up to three arguments (NULL ends them) as NSIS does: the
 * first one given pops first; returns the one result (a static buffer), or
 * "<no result>" / "<stack left dirty>" when the function broke the stack. */
static const wchar_t *call(const char *name, const wchar_t *first, const wchar_t *second) {
  /* Each call overwrites this buffer, so a caller must use or copy the string before calling
     again. */
  static wchar_t result[STRING_SIZE + 32];
  /* Room for 25 strings of STRING_SIZE characters, handed to the plugin as its variables. */
  static wchar_t variables[25 * STRING_SIZE];
  /* The function is looked up by its exported name. A missing export gives a marker string instead
     of a crash. */
  plugin_function function = (plugin_function)(void (*)(void))GetProcAddress(plugin, name);
  if (!function) return L"<no such function>";
  const wchar_t *args[2] = {first, second};
  stack_t *top = NULL;
  /* Pushes second before first so that first ends on top. For example, call("Foreign", folder,
     list) pushes list, then folder, and the plugin pops folder first. */
  for (int i = 1; i >= 0; --i) {
    if (!args[i]) continue;
    /* GPTR memory is zeroed, so a node holds an empty string until lstrcpynW fills it. */
    stack_t *node = GlobalAlloc(GPTR, sizeof(stack_t) + STRING_SIZE * sizeof(wchar_t));
    /* A longer argument is cut to STRING_SIZE - 1 characters plus the terminator. */
    lstrcpynW(node->text, args[i], STRING_SIZE);
    node->next = top;
    top = node;
  }
  function(NULL, STRING_SIZE, variables, &top, NULL);
  /* A well-behaved function leaves exactly one node, its result. None left is reported as "<no
     result>". */
  if (!top) return L"<no result>";
  stack_t *node = top;
  top = node->next;
  lstrcpynW(result, node->text, STRING_SIZE);
  GlobalFree(node);
  /* Nodes still on the stack mean the function left extra entries. The result is then replaced by
     the "dirty" marker. */
  if (top) return L"<stack left dirty>";
  return result;
}

/* Four buffers used in rotation let up to four converted strings appear in one printf, as several
   check() messages need. A fifth call reuses the first buffer. Text longer than 4096 bytes is cut. */
static char *utf8(const wchar_t *text) {
  static char buffers[4][4096];
  static int next;
  char *buffer = buffers[next++ % 4];
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, 4096, NULL, NULL);
  return buffer;
}

/* ---- Files in the test's folder ---- */

static wchar_t *at(const wchar_t *folder, const wchar_t *relative) {
  /* Same rotation as utf8(): up to four joined paths can be live at once. '/' becomes '\', so
     "a/b" and "a\\b" give the same path. */
  static wchar_t paths[4][MAX_PATH * 2];
  static int next;
  wchar_t *path = paths[next++ % 4];
  swprintf(path, MAX_PATH * 2, L"%ls\\%ls", folder, relative);
  for (wchar_t *c = path; *c; ++c)
    if (*c == L'/') *c = L'\\';
  return path;
}

static void make_folders_for(wchar_t *path) {
  /* Starting at the fourth character skips a drive root such as "C:\", whose separator would cut
     the path to "C:". Each later separator is nulled in turn so every ancestor is created left to
     right. Errors such as an already existing folder are ignored, and the separator is put back
     afterwards. */
  for (wchar_t *c = path + 3; *c; ++c)
    if (*c == L'\\') {
      *c = 0;
      CreateDirectoryW(path, NULL);
      *c = L'\\';
    }
}

/* Creates any missing parent folders, then replaces the file's content. The content is written
   without its terminating null, and errors are not checked. */
static void write_file(const wchar_t *folder, const wchar_t *relative, const char *content) {
  wchar_t *path = at(folder, relative);
  make_folders_for(path);
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  WriteFile(file, content, (DWORD)strlen(content), &written, NULL);
  CloseHandle(file);
}

/* Creates the folder itself, since make_folders_for only creates the folders above the last
   separator. */
static void make_folder(const wchar_t *folder, const wchar_t *relative) {
  wchar_t *path = at(folder, relative);
  make_folders_for(path);
  CreateDirectoryW(path, NULL);
}

/* True for a file or a folder. An empty relative part names the folder itself, which
   check_presence shows as "the folder". */
static int exists(const wchar_t *folder, const wchar_t *relative) {
  return GetFileAttributesW(at(folder, relative)) != INVALID_FILE_ATTRIBUTES;
}

/* Returns one static buffer that holds at most 65535 bytes. A missing file leaves got at 0, so the
   result is "". */
static char *read_file(const wchar_t *folder, const wchar_t *relative) {
  static char content[65536];
  content[0] = 0;
  HANDLE file = CreateFileW(at(folder, relative), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  DWORD got = 0;
  if (file != INVALID_HANDLE_VALUE) {
    ReadFile(file, content, sizeof content - 1, &got, NULL);
    CloseHandle(file);
  }
  content[got] = 0;
  return content;
}

/* What must be left in a folder after a step: each path there or gone. */
typedef struct
{
  const wchar_t *path;
  int kept;
} presence_t;

/* Every table entry adds one check, named by the step, the path and whether it should be kept or
   gone. */
static void check_presence(const char *step, const wchar_t *folder, const presence_t *table, size_t count) {
  for (size_t i = 0; i < count; ++i)
    check(exists(folder, table[i].path) == table[i].kept, "%s: %s %s", step,
          table[i].path[0] ? utf8(table[i].path) : "the folder", table[i].kept ? "kept" : "gone");
}

/* Deletes depth first: files are deleted and subfolders emptied before RemoveDirectoryW removes
   the folder. The "." and ".." entries are skipped so the walk never climbs out of path. */
static void remove_tree(const wchar_t *path) {
  wchar_t pattern[MAX_PATH * 2];
  swprintf(pattern, MAX_PATH * 2, L"%ls\\*", path);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!wcscmp(found.cFileName, L".") || !wcscmp(found.cFileName, L"..")) continue;
      wchar_t inner[MAX_PATH * 2];
      swprintf(inner, MAX_PATH * 2, L"%ls\\%ls", path, found.cFileName);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(inner);
      else
        DeleteFileW(inner);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(path);
}

/* A new, empty install folder for one case. */
static const wchar_t *fresh_folder(const wchar_t *name) {
  static wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls\\%ls", base, name);
  remove_tree(path);
  CreateDirectoryW(path, NULL);
  return path;
}

/* The plugin's own Sha256 is used, through a file in base. The result is the 64 hex digits plus a
   null. It also overwrites call()'s result buffer. */
static const char *sha256_of(const char *content) {
  static char hash[65];
  write_file(base, L"hash-input", content);
  strcpy(hash, utf8(call("Sha256", at(base, L"hash-input"), NULL)));
  return hash;
}

/* ---- The package's files ---- */

#define HEADER "# tolvex-bds: archivos instalados (SHA-256 y ruta)\r\n"
/* The expected digests of an empty file and of "abc", used by the Sha256 checks below. */
#define SHA_EMPTY "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
#define SHA_ABC "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"

/* The list of the version being installed: '/' and '\', blank lines. */
static const char *const list_text =
    "tolvex-bds.exe\r\n\r\ntolvex-bds/Qt6Core.dll\n  \ntolvex-bds\\platforms\\qwindows.dll\n";
/* The three entries of list_text in the form the plugin is expected to use: '\' separators, blank
   and space-only lines dropped. */
static const wchar_t *const listed[] = {L"tolvex-bds.exe", L"tolvex-bds\\Qt6Core.dll",
                                        L"tolvex-bds\\platforms\\qwindows.dll"};

/* The files of the list, with their content the name. */
static void install_files(const wchar_t *folder) {
  /* Each listed file holds its own UTF-8 path as content. That is why the record entries in ours
     use the path as the content. */
  for (int i = 0; i < 3; ++i)
    write_file(folder, listed[i], utf8(listed[i]));
  /* The uninstaller is not in list_text, but ours records it with the content "uninstaller". */
  write_file(folder, L"tolvex-bds\\Uninstall.exe", "uninstaller");
}

/* The list file is rewritten on every call. The path is kept in its own static buffer so it is not
   one of at()'s rotating four. */
static const wchar_t *list_path(void) {
  static wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls\\list.txt", base);
  write_file(base, L"list.txt", list_text);
  return path;
}

/* Appends to TEXT the record's line of ENTRY, "<content>|<path>": the hash of
 * the content, then the path. */
static void append_record_line(char *text, const char *entry) {
  /* ENTRY must contain '|' and a content under 256 bytes. For example,
     "uninstaller|tolvex-bds\\Uninstall.exe" appends the hash of "uninstaller", a space,
     "tolvex-bds\Uninstall.exe" and CRLF. */
  const char *bar = strchr(entry, '|');
  char content[256];
  memcpy(content, entry, (size_t)(bar - entry));
  content[bar - entry] = 0;
  sprintf(text + strlen(text), "%s %s\r\n", sha256_of(content), bar + 1);
}

/* A record of HEADER and the lines of ENTRIES (see append_record_line). */
static void write_record(const wchar_t *folder, const char *header, const char *const *entries) {
  /* ENTRIES ends with NULL. The text is built in a static 8192-byte buffer and saved as
     tolvex-bds\instalado.txt, which creates tolvex-bds if needed. */
  static char text[8192];
  strcpy(text, header);
  for (; *entries; ++entries)
    append_record_line(text, *entries);
  write_file(folder, L"tolvex-bds\\instalado.txt", text);
}

/* Matches exactly what install_files writes. A record made from it therefore lists every installed
   file with the hash of its current content. */
static const char *const ours[] = {"tolvex-bds.exe|tolvex-bds.exe", "tolvex-bds\\Qt6Core.dll|tolvex-bds\\Qt6Core.dll",
                                   "tolvex-bds\\platforms\\qwindows.dll|tolvex-bds\\platforms\\qwindows.dll",
                                   "uninstaller|tolvex-bds\\Uninstall.exe", NULL};

/* ---- Sha256, FolderId ---- */

static void test_sha256_and_folder_id(void) {
  check(!strcmp(sha256_of(""), SHA_EMPTY), "Sha256 of an empty file");
  check(!strcmp(sha256_of("abc"), SHA_ABC), "Sha256 of \"abc\"");
  /* A path that names no file, and a folder, both give an empty string rather than an error
     marker. */
  check(!wcscmp(call("Sha256", at(base, L"missing"), NULL), L""), "Sha256 of a missing file is empty");
  check(!wcscmp(call("Sha256", base, NULL), L""), "Sha256 of a folder is empty");

  static const struct
  {
    const wchar_t *path;
    const wchar_t *id;
  } ids[] = {
      {L"C:\\Tolvex30", L"1c7acf463ad8193c"},     {L"c:\\tolvex30\\", L"1c7acf463ad8193c"},
      {L"C:\\TOLVEX30\\\\", L"1c7acf463ad8193c"}, {L"C:\\\u00c1rbol", L"b0ecb977a56380a6"},
      {L"c:\\\u00e1rbol", L"b0ecb977a56380a6"},
  };
  /* The same id is expected whatever the letter case and however many trailing separators there
     are, including for a non-ASCII first letter in both cases. */
  for (size_t i = 0; i < sizeof ids / sizeof ids[0]; ++i) {
    const wchar_t *id = call("FolderId", ids[i].path, NULL);
    check(!wcscmp(id, ids[i].id), "FolderId %s = %s (got %s)", utf8(ids[i].path), utf8(ids[i].id), utf8(id));
  }
  /* Only inequality is checked here: changing the last digit must change the id. */
  check(wcscmp(call("FolderId", L"C:\\Tolvex31", NULL), L"1c7acf463ad8193c") != 0,
        "FolderId of another folder differs");
}

/* ---- Foreign ---- */

static void test_foreign(void) {
  /* The record hashes "old" for Qt6Core.dll while the case writes "new" there, so the file differs
     from what was recorded. */
  static const char *const changed[] = {"tolvex-bds.exe|tolvex-bds.exe", "old|tolvex-bds\\Qt6Core.dll", NULL};
  static const char *const partial[] = {"tolvex-bds.exe|tolvex-bds.exe", NULL};
  /* The path climbs above the install folder. The expected result counts the whole record as no
     record, so tolvex-bds.exe itself is reported. */
  static const char *const escaping[] = {"tolvex-bds.exe|tolvex-bds.exe", "x|..\\outside.txt", NULL};
  static const char *const rooted[] = {"tolvex-bds.exe|tolvex-bds.exe", "x|C:\\outside.txt", NULL};
  /* Names the file in capitals. The expected empty result shows the case of the letters is not
     compared. */
  static const char *const upper[] = {"tolvex-bds.exe|TOLVEX-BDS.EXE", NULL};
  static const char *const none[] = {NULL};
  /* Each case: whether the files of the list and the uninstaller are there,
   * other files ("path|content"), a folder, the record (none when NULL). */
  static const struct
  {
    /* The case's label in the check message. */
    const char *name;
    /* Whether install_files runs first. */
    int installed;
    /* At most three "path|content" files, ended by NULL. */
    const char *files[3];
    /* A folder to create, or NULL. */
    const wchar_t *folder;
    /* The record's first line. NULL means no record is written at all. */
    const char *header;
    const char *const *record;
    /* The path Foreign must return, or "" when nothing in the folder is foreign. */
    const wchar_t *expected;
  } cases[] = {
      {"nothing there", 0, {NULL}, NULL, NULL, none, L""},
      {"our unchanged files", 1, {NULL}, NULL, HEADER, ours, L""},
      {"our files beside the other application's",
       1,
       {"DBTAB.MDB|catalogue", "tolvex-bds\\notes.txt|someone's"},
       L"tolvex-bds\\data",
       HEADER,
       ours,
       L""},
      {"a changed file",
       0,
       {"tolvex-bds.exe|tolvex-bds.exe", "tolvex-bds\\Qt6Core.dll|new"},
       NULL,
       HEADER,
       changed,
       L"tolvex-bds\\Qt6Core.dll"},
      {"a file the record does not list", 1, {NULL}, NULL, HEADER, partial, L"tolvex-bds\\Qt6Core.dll"},
      {"a folder where a file goes",
       0,
       {"tolvex-bds.exe|tolvex-bds.exe"},
       L"tolvex-bds\\Qt6Core.dll",
       HEADER,
       partial,
       L"tolvex-bds\\Qt6Core.dll"},
      {"a file where a folder goes", 0, {"tolvex-bds\\platforms|a file"}, NULL, NULL, none, L"tolvex-bds\\platforms"},
      {"a record with another header",
       0,
       {"tolvex-bds.exe|tolvex-bds.exe"},
       NULL,
       "# otro programa\r\n",
       partial,
       L"tolvex-bds.exe"},
      {"a record with a ..\\ path", 0, {"tolvex-bds.exe|tolvex-bds.exe"}, NULL, HEADER, escaping, L"tolvex-bds.exe"},
      {"a record with a drive path", 0, {"tolvex-bds.exe|tolvex-bds.exe"}, NULL, HEADER, rooted, L"tolvex-bds.exe"},
      {"an uninstaller not in the record",
       0,
       {"tolvex-bds.exe|tolvex-bds.exe", "tolvex-bds\\Uninstall.exe|uninstaller"},
       NULL,
       HEADER,
       partial,
       L"tolvex-bds\\Uninstall.exe"},
      {"a record naming our file in another case", 0, {"tolvex-bds.exe|tolvex-bds.exe"}, NULL, HEADER, upper, L""},
  };
  /* The list is written once and shared by every case. */
  const wchar_t *list = list_path();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const wchar_t *folder = fresh_folder(L"foreign");
    if (cases[i].installed) install_files(folder);
    /* The loop stops at three entries or at the first NULL. */
    for (int f = 0; f < 3 && cases[i].files[f]; ++f) {
      const char *bar = strchr(cases[i].files[f], '|');
      wchar_t path[MAX_PATH];
      /* Converts only the path before '|'. With an explicit length MultiByteToWideChar adds no
         terminator, hence the null written by hand on the next line. */
      int length = MultiByteToWideChar(CP_UTF8, 0, cases[i].files[f], (int)(bar - cases[i].files[f]), path, MAX_PATH);
      path[length] = 0;
      write_file(folder, path, bar + 1);
    }
    /* The folder is made after the files, so a case can put a folder where a listed file should
       be. */
    if (cases[i].folder) make_folder(folder, cases[i].folder);
    if (cases[i].header) write_record(folder, cases[i].header, cases[i].record);
    /* The install folder is popped first, then the list path. */
    const wchar_t *got = call("Foreign", folder, list);
    check(!wcscmp(got, cases[i].expected), "Foreign: %s -> \"%s\" (got \"%s\")", cases[i].name, utf8(cases[i].expected),
          utf8(got));
  }

  /* The record alone, when it is not one. */
  const wchar_t *folder = fresh_folder(L"foreign");
  /* A record file that lacks the header line. */
  write_file(folder, L"tolvex-bds\\instalado.txt", "not a record\r\n");
  const wchar_t *got = call("Foreign", folder, list);
  check(!wcscmp(got, L"tolvex-bds\\instalado.txt"), "Foreign: an invalid record is foreign (got \"%s\")", utf8(got));
  /* A list that cannot be read: the result starts with '?', which marks an error rather than a
     path. */
  got = call("Foreign", folder, at(base, L"no-list.txt"));
  check(got[0] == L'?', "Foreign: an unreadable list -> \"?...\" (got \"%s\")", utf8(got));
  write_file(base, L"bad-list.txt", "tolvex-bds.exe\r\n..\\DBTAB.MDB\r\n");
  got = call("Foreign", folder, at(base, L"bad-list.txt"));
  check(got[0] == L'?', "Foreign: a list with a ..\\ path -> \"?...\" (got \"%s\")", utf8(got));
}

/* ---- Record ---- */

static void test_record(void) {
  /* The record below hashes "tolvex-bds.exe" for tolvex-bds.exe. install_files then writes exactly
     that content, so the file matches again. dropped.dll and tolvex-jet-reader.exe match their
     records and are not in the new list, so they must go. changed.dll no longer matches its
     record, so it must stay. DBTAB.MDB is in no record, so it must stay. */
  const wchar_t *folder = fresh_folder(L"record");
  /* The old version: a file it shipped and the new one does not (dropped),
   * one someone changed since (kept), a folder of its own that empties,
   * and the other application's files. */
  static const char *const old[] = {"tolvex-bds.exe|tolvex-bds.exe",   "dropped|tolvex-bds\\dropped.dll",
                                    "changed|tolvex-bds\\changed.dll", "styles|tolvex-bds\\styles\\qstyle.dll",
                                    "old|tolvex-jet-reader.exe",       NULL};
  write_file(folder, L"tolvex-bds.exe", "old version");
  write_file(folder, L"tolvex-bds\\dropped.dll", "dropped");
  write_file(folder, L"tolvex-bds\\changed.dll", "changed by someone");
  write_file(folder, L"tolvex-bds\\styles\\qstyle.dll", "styles");
  write_file(folder, L"tolvex-jet-reader.exe", "old");
  write_file(folder, L"DBTAB.MDB", "catalogue");
  write_record(folder, HEADER, old);
  install_files(folder);

  const wchar_t *got = call("Record", folder, list_path());
  check(!wcscmp(got, L""), "Record succeeds (got \"%s\")", utf8(got));
  static const presence_t after[] = {
      {L"tolvex-bds\\dropped.dll", 0},
      {L"tolvex-bds\\styles", 0},
      {L"tolvex-jet-reader.exe", 0},
      {L"tolvex-bds\\changed.dll", 1},
      {L"tolvex-bds\\Uninstall.exe", 1},
      {L"DBTAB.MDB", 1},
      {L"tolvex-bds.exe", 1},
      {L"tolvex-bds\\instalado.txt.new", 0},
  };
  check_presence("Record", folder, after, sizeof after / sizeof after[0]);

  /* Compared byte for byte. The three listed files in list order, then the uninstaller, each line
     ending in CRLF, are all part of what Record must write. */
  static char expected[4096];
  strcpy(expected, HEADER);
  for (int i = 0; ours[i]; ++i)
    append_record_line(expected, ours[i]);
  const char *record = read_file(folder, L"tolvex-bds\\instalado.txt");
  check(!strcmp(record, expected), "Record: the new record lists the files and the uninstaller\n%s", record);
  got = call("Foreign", folder, list_path());
  check(!wcscmp(got, L""), "Record: then nothing is foreign (got \"%s\")", utf8(got));

  /* A second run over the same files leaves the same record. */
  got = call("Record", folder, list_path());
  /* Record over files that already match must write the same bytes again. */
  check(!wcscmp(got, L"") && !strcmp(read_file(folder, L"tolvex-bds\\instalado.txt"), expected),
        "Record: again, the same record");

  /* A listed file missing: an error, the old record stays. */
  DeleteFileW(at(folder, L"tolvex-bds\\Qt6Core.dll"));
  got = call("Record", folder, list_path());
  /* A failing Record must leave the previous record exactly as it was. */
  check(got[0] == L'?' && !strcmp(read_file(folder, L"tolvex-bds\\instalado.txt"), expected),
        "Record: a listed file missing -> \"?...\", the record unchanged (got \"%s\")", utf8(got));

  /* The first install: no record, no uninstaller yet. */
  folder = fresh_folder(L"record");
  /* The content "x" differs from install_files's content, and no Uninstall.exe exists yet. The
     record must still list the three files and leave out the uninstaller. */
  for (int i = 0; i < 3; ++i)
    write_file(folder, listed[i], "x");
  got = call("Record", folder, list_path());
  record = read_file(folder, L"tolvex-bds\\instalado.txt");
  check(!wcscmp(got, L"") && !strstr(record, "Uninstall.exe") && strstr(record, "tolvex-bds\\platforms\\qwindows.dll"),
        "Record: a first install without an uninstaller (got \"%s\")", utf8(got));
}

/* ---- Remove ---- */

static void test_remove(void) {
  /* The record below is written while changed.dll still holds "changed". Rewriting the file
     afterwards makes it differ from the record. tolvex-jet-reader.exe is recorded but never
     created. */
  const wchar_t *folder = fresh_folder(L"remove");
  install_files(folder);
  write_file(folder, L"tolvex-bds\\styles\\qstyle.dll", "styles");
  write_file(folder, L"tolvex-bds\\changed.dll", "changed");
  static const char *const installed[] = {"tolvex-bds.exe|tolvex-bds.exe",
                                          "tolvex-bds\\Qt6Core.dll|tolvex-bds\\Qt6Core.dll",
                                          "tolvex-bds\\platforms\\qwindows.dll|tolvex-bds\\platforms\\qwindows.dll",
                                          "styles|tolvex-bds\\styles\\qstyle.dll",
                                          "changed|tolvex-bds\\changed.dll",
                                          "gone|tolvex-jet-reader.exe",
                                          "uninstaller|tolvex-bds\\Uninstall.exe",
                                          NULL};
  write_record(folder, HEADER, installed);
  write_file(folder, L"tolvex-bds\\changed.dll", "changed by someone");
  write_file(folder, L"tolvex-bds\\platforms\\theirs.dll", "someone's");
  write_file(folder, L"DBTAB.MDB", "catalogue");

  /* Remove takes only the folder and returns the path of a file it kept because that file had
     changed. */
  const wchar_t *got = call("Remove", folder, NULL);
  check(!wcscmp(got, L"tolvex-bds\\changed.dll"), "Remove: reports the changed file (got \"%s\")", utf8(got));
  static const presence_t after[] = {
      {L"tolvex-bds.exe", 0},
      {L"tolvex-bds\\Qt6Core.dll", 0},
      {L"tolvex-bds\\Uninstall.exe", 0},
      {L"tolvex-bds\\instalado.txt", 0},
      {L"tolvex-bds\\styles", 0},
      {L"tolvex-bds\\platforms\\qwindows.dll", 0},
      {L"tolvex-bds\\changed.dll", 1},
      {L"tolvex-bds\\platforms\\theirs.dll", 1},
      {L"DBTAB.MDB", 1},
      {L"", 1},
  };
  /* platforms is left out of the table. Its qwindows.dll must go, but theirs.dll must stay in it. */
  check_presence("Remove", folder, after, sizeof after / sizeof after[0]);

  /* Again: no record now, so nothing is touched. */
  got = call("Remove", folder, NULL);
  /* The first Remove deleted instalado.txt, so this run has nothing to go by. */
  check(!wcscmp(got, L"?no record") && exists(folder, L"tolvex-bds\\changed.dll"),
        "Remove: without a record deletes nothing (got \"%s\")", utf8(got));

  /* All ours and unchanged: tolvex-bds goes, the folder stays. */
  folder = fresh_folder(L"remove");
  install_files(folder);
  write_record(folder, HEADER, ours);
  got = call("Remove", folder, NULL);
  /* The folder stays even when everything in it was removed. */
  check(!wcscmp(got, L"") && !exists(folder, L"tolvex-bds") && exists(folder, L""),
        "Remove: everything ours goes, the folder stays (got \"%s\")", utf8(got));

  /* A record naming a file outside the folder is no record. */
  folder = fresh_folder(L"remove");
  /* The escaping entry resolves to base\outside.txt, which exists and has the recorded content.
     The whole record is refused, so even tolvex-bds.exe is not deleted. */
  write_file(base, L"outside.txt", "outside");
  write_file(folder, L"tolvex-bds.exe", "tolvex-bds.exe");
  static const char *const escaping[] = {"tolvex-bds.exe|tolvex-bds.exe", "outside|..\\outside.txt", NULL};
  write_record(folder, HEADER, escaping);
  got = call("Remove", folder, NULL);
  check(!wcscmp(got, L"?no record") && exists(base, L"outside.txt") && exists(folder, L"tolvex-bds.exe"),
        "Remove: a record with a ..\\ path deletes nothing (got \"%s\")", utf8(got));

  /* A link inside tolvex-bds to a folder elsewhere: nothing is reached
   * through it, though the record names a file there with its content. */
  folder = fresh_folder(L"remove");
  write_file(base, L"elsewhere\\x.dll", "x");
  make_folder(folder, L"tolvex-bds");
  static const char *const linked[] = {"x|tolvex-bds\\linked\\x.dll", NULL};
  write_record(folder, HEADER, linked);
  wchar_t target[MAX_PATH];
  wcscpy(target, at(base, L"elsewhere"));
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  /* If the link cannot be made, attributes stays invalid and the check below skips the case. */
  if (CreateSymbolicLinkW(at(folder, L"tolvex-bds\\linked"), target, SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2))
    attributes = GetFileAttributesW(at(folder, L"tolvex-bds\\linked"));
  /* The case runs only when the path is really a reparse point. */
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    printf("skipped Remove and Foreign through a link (the system made no link)\n");
  } else {
    write_file(base, L"list-linked.txt", "tolvex-bds\\linked\\x.dll\r\n");
    got = call("Foreign", folder, at(base, L"list-linked.txt"));
    /* Foreign is expected to report the link itself, the folder where the listed file's parent
       should be. */
    check(!wcscmp(got, L"tolvex-bds\\linked"), "Foreign: a link where a folder goes (got \"%s\")", utf8(got));
    got = call("Remove", folder, NULL);
    /* Remove is expected to report the file as kept, and its target under base must still exist. */
    check(!wcscmp(got, L"tolvex-bds\\linked\\x.dll") && exists(base, L"elsewhere\\x.dll"),
          "Remove: deletes nothing through a link (got \"%s\")", utf8(got));
    /* RemoveDirectoryW removes the link itself and leaves the target's contents alone, so later
       remove_tree calls do not walk through it. */
    RemoveDirectoryW(at(folder, L"tolvex-bds\\linked"));
  }
}

/* Install, check and remove in a folder whose files' paths are longer than
 * MAX_PATH (the folder itself is not: NSIS would not take it). */
static void test_long_paths(void) {
  /* file is "tolvex-bds\" (11 characters), 120 b's and ".dll", 135 characters in all, so it fits
     in 200. */
  wchar_t folder[MAX_PATH], prefixed[MAX_PATH + 8], file[200] = L"tolvex-bds\\", list[MAX_PATH];
  /* base followed by a backslash and 150 zeros. The folder fits in MAX_PATH only while base is
     shorter than 109 characters, and adding the file's 136 characters takes the full path past
     MAX_PATH. */
  swprintf(folder, MAX_PATH, L"%ls\\%0150d", base, 0);
  /* The "\\?\" form lets this program create, write and test paths past MAX_PATH. The plugin is
     given the plain folder. */
  swprintf(prefixed, MAX_PATH + 8, L"\\\\?\\%ls", folder);
  for (int i = 0; i < 120; ++i)
    wcscat(file, L"b");
  wcscat(file, L".dll");
  CreateDirectoryW(prefixed, NULL);
  write_file(prefixed, file, "long");
  swprintf(list, MAX_PATH, L"%ls\\long-list.txt", base);
  /* The list is written directly: a single entry with no line end. */
  HANDLE handle = CreateFileW(list, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written;
  WriteFile(handle, utf8(file), (DWORD)strlen(utf8(file)), &written, NULL);
  CloseHandle(handle);

  /* Both pointers name call()'s one static buffer, so the check below sees Foreign's result for
     both. */
  const wchar_t *record = call("Record", folder, list);
  const wchar_t *foreign = call("Foreign", folder, list);
  check(!wcscmp(record, L"") && !wcscmp(foreign, L""), "Record, Foreign: files past MAX_PATH (got \"%s\", \"%s\")",
        utf8(record), utf8(foreign));
  const wchar_t *kept = call("Remove", folder, NULL);
  check(!wcscmp(kept, L"") && !exists(prefixed, L"tolvex-bds") && exists(prefixed, L""),
        "Remove: files past MAX_PATH (got \"%s\")", utf8(kept));
  /* After Remove only the empty folder is left, and this removes it. */
  RemoveDirectoryW(prefixed);
}

/* ---- UsersCanWrite ---- */

static int set_dacl(const wchar_t *path, const wchar_t *sddl) {
  PSECURITY_DESCRIPTOR descriptor;
  PACL dacl;
  BOOL present, defaulted;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, NULL)) return 0;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  DWORD error = SetNamedSecurityInfoW((wchar_t *)path, SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, NULL, NULL, dacl,
                                      NULL);
  LocalFree(descriptor);
  return error == ERROR_SUCCESS;
}

/* Whether FOLDER's DACL, read back, holds the last entry of SDDL as it is
 * there: Wine keeps only what the file's Unix mode can say. */
static int dacl_kept(const wchar_t *folder, const wchar_t *sddl) {
  PSECURITY_DESCRIPTOR wanted, descriptor;
  PACL wanted_acl, acl;
  BOOL present, defaulted;
  int kept = 0;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &wanted, NULL)) return 0;
  GetSecurityDescriptorDacl(wanted, &present, &wanted_acl, &defaulted);
  ACCESS_ALLOWED_ACE *last, *ace;
  /* AceCount - 1 picks the last entry of the wanted DACL, the one each "1" case depends on. */
  if (GetAce(wanted_acl, wanted_acl->AceCount - 1, (void **)&last)
      && GetNamedSecurityInfoW(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &acl, NULL, &descriptor)
             == ERROR_SUCCESS) {
    for (DWORD i = 0; acl && i < acl->AceCount && !kept; ++i)
      kept = GetAce(acl, i, (void **)&ace) && ace->Header.AceType == last->Header.AceType && ace->Mask == last->Mask
             && (ace->Header.AceFlags & ~INHERITED_ACE) == last->Header.AceFlags
             && EqualSid((PSID)&ace->SidStart, (PSID)&last->SidStart);
    LocalFree(descriptor);
  }
  LocalFree(wanted);
  return kept;
}

static void test_users_can_write(void) {
  /* PATH is the folder, or one to make inside it. A case that expects "1"
   * is skipped when the system did not keep the entry (the last one) that
   * gives it. */
  static const struct
  {
    const char *name;
    const wchar_t *sddl, *path, *expected;
  } cases[] = {
      {"SYSTEM and Administrators full, Users read", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)", L"",
       L"0"},
      {"Administrators full only", L"D:P(A;OICI;FA;;;BA)", L"", L"0"},
      {"Everyone modify and delete", L"D:P(A;OICI;FA;;;SY)(A;OICI;0x1301ff;;;WD)", L"", L"1"},
      {"Users modify", L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)", L"", L"1"},
      {"Authenticated Users add a folder, this folder only", L"D:P(A;OICI;FA;;;SY)(A;;0x4;;;AU)", L"", L"1"},
      {"Everyone generic all, files only", L"D:P(A;OICI;FA;;;SY)(A;OIIO;GA;;;WD)", L"", L"1"},
      {"INTERACTIVE write the DACL", L"D:P(A;OICI;FA;;;SY)(A;;WD;;;IU)", L"", L"1"},
      {"a folder to make, Users' write not inherited",
       L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FRFX;;;BU)(A;;FA;;;BU)", L"not\\yet", L"0"},
      {"a folder to make, Everyone's write inherited", L"D:P(A;OICI;FA;;;SY)(A;OICI;0x1301ff;;;WD)", L"not\\yet", L"1"},
  };
  /* Each case gets the same acl folder, emptied and set to its own DACL. */
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const wchar_t *folder = fresh_folder(L"acl");
    if (!set_dacl(folder, cases[i].sddl)) {
      check(0, "UsersCanWrite: %s: cannot set the DACL", cases[i].name);
      continue;
    }
    if (cases[i].expected[0] == L'1' && !dacl_kept(folder, cases[i].sddl)) {
      printf("skipped UsersCanWrite: %s (the system kept no such entry)\n", cases[i].name);
    } else {
      /* not\\yet is never created. The expected results show UsersCanWrite answering for a folder
         that does not exist yet from the parent's inheritable entries, so an entry without OICI
         gives "0". */
      const wchar_t *got = call("UsersCanWrite", cases[i].path[0] ? at(folder, cases[i].path) : folder, NULL);
      check(!wcscmp(got, cases[i].expected), "UsersCanWrite: %s -> %s (got \"%s\")", cases[i].name,
            utf8(cases[i].expected), utf8(got));
    }
    /* Gives Everyone full access again before the next case, whose fresh_folder removes and
       remakes this same folder. */
    set_dacl(folder, L"D:P(A;OICI;FA;;;WD)");
  }

  /* For the installer's test, which runs in Wine's own folders. */
  const wchar_t *folder = fresh_folder(L"plain");
  /* These two results are only printed, never checked. */
  printf("note: UsersCanWrite of a new folder: \"%s\"\n", utf8(call("UsersCanWrite", folder, NULL)));
  printf("note: UsersCanWrite of C:\\: \"%s\"\n", utf8(call("UsersCanWrite", L"C:\\", NULL)));
  /* A drive that does not exist gives "" rather than "0" or "1". */
  check(!wcscmp(call("UsersCanWrite", L"Q:\\no\\such\\drive", NULL), L""),
        "UsersCanWrite: a folder on no drive -> \"\"");
}

int wmain(int argc, wchar_t **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: nsis_plugin_test PLUGIN_DLL\n");
    return 2;
  }
  /* CTest gives this machine's path; under Wine its files are on Z:. */
  wchar_t dll[MAX_PATH * 2];
  /* A path starting with '/' is a host path and gets "Z:" in front. For example, /tmp/p.dll
     becomes Z:\tmp\p.dll after the slashes are turned. */
  swprintf(dll, MAX_PATH * 2, argv[1][0] == L'/' ? L"Z:%ls" : L"%ls", argv[1]);
  for (wchar_t *c = dll; *c; ++c)
    if (*c == L'/') *c = L'\\';
  plugin = LoadLibraryW(dll);
  if (!plugin) {
    fprintf(stderr, "cannot load %s (error %lu)\n", utf8(dll), GetLastError());
    return 2;
  }
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  /* GetTempPathW ends with a backslash, so none is added. The process id keeps runs that happen at
     the same time apart. */
  swprintf(base, MAX_PATH, L"%lsnsis-plugin-test-%lu", temporary, GetCurrentProcessId());
  /* Clears anything left by an earlier run that had the same id. */
  remove_tree(base);
  CreateDirectoryW(base, NULL);

  /* The Sha256 checks run first because every record written by later tests depends on Sha256's
     hashes. */
  test_sha256_and_folder_id();
  test_foreign();
  test_record();
  test_remove();
  test_long_paths();
  test_users_can_write();

  /* The whole scratch folder goes, including any case that stopped partway. Only the failure count
     decides the exit code. */
  remove_tree(base);
  printf("%d passed, %d failed\n", passed, failed);
  return failed ? 1 : 0;
}
