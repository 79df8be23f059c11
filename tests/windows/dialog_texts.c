/* Reads and drives another program's dialog for the installer test, under
 * Wine: the first visible top-level window whose title contains TITLE.
 *
 *   dialog_texts TITLE texts        one line per visible control, in UTF-8:
 *                                   id, class, text (line breaks as \n),
 *                                   whether a button is ticked (else
 *                                   empty), whether the control is enabled
 *   dialog_texts TITLE next         clicks the button with id 1 (Next)
 *   dialog_texts TITLE click ID     clicks the control with that id
 *   dialog_texts TITLE set-dir DIR  types DIR into the page's folder field
 *                                   (its one visible edit field)
 *
 * Exit code 2 when there is no such window, 3 when it does not answer
 * (the installer is busy, or still starting). */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static const wchar_t *wanted;
static HWND found;

static BOOL CALLBACK find_top(HWND window, LPARAM unused) {
  (void)unused;
  wchar_t title[512];
  if (IsWindowVisible(window) && GetWindowTextW(window, title, 512) && wcsstr(title, wanted)) {
    found = window;
    return FALSE;
  }
  return TRUE;
}

static void put_utf8(const wchar_t *text) {
  static char buffer[65536];
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
  for (const char *c = buffer; *c; ++c) {
    if (*c == '\r') continue;
    if (*c == '\n')
      fputs("\\n", stdout);
    else
      putchar(*c);
  }
}

static int busy;

/* A window that does not answer within 2 s makes the whole answer "busy". */
static LRESULT ask(HWND window, UINT message, WPARAM w, LPARAM l) {
  DWORD_PTR result = 0;
  if (busy || !SendMessageTimeoutW(window, message, w, l, SMTO_ABORTIFHUNG, 2000, &result)) {
    busy = 1;
    return 0;
  }
  return (LRESULT)result;
}

static BOOL CALLBACK print_control(HWND control, LPARAM unused) {
  (void)unused;
  if (busy) return FALSE;
  if (!IsWindowVisible(control)) return TRUE;
  wchar_t kind[64], text[8192];
  GetClassNameW(control, kind, 64);
  text[0] = 0;
  ask(control, WM_GETTEXT, 8192, (LPARAM)text);
  printf("%d\t", GetDlgCtrlID(control));
  put_utf8(kind);
  putchar('\t');
  put_utf8(text);
  putchar('\t');
  if (!_wcsicmp(kind, L"Button")) printf("%d", (int)ask(control, BM_GETCHECK, 0, 0));
  printf("\t%d\n", IsWindowEnabled(control) ? 1 : 0);
  return TRUE;
}

static BOOL CALLBACK click(HWND control, LPARAM id) {
  if (GetDlgCtrlID(control) == (int)id && IsWindowVisible(control)) {
    PostMessageW(control, BM_CLICK, 0, 0);
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK set_folder(HWND control, LPARAM text) {
  wchar_t kind[64];
  GetClassNameW(control, kind, 64);
  if (!_wcsicmp(kind, L"Edit") && IsWindowVisible(control)) {
    ask(control, WM_SETTEXT, 0, text);
    return FALSE;
  }
  return TRUE;
}

int wmain(int argc, wchar_t **argv) {
  if (argc < 3) {
    fputs("usage: dialog_texts TITLE texts|next|click ID|set-dir DIR\n", stderr);
    return 1;
  }
  wanted = argv[1];
  EnumWindows(find_top, 0);
  if (!found) return 2;
  ask(found, WM_NULL, 0, 0);
  if (busy) return 3;
  if (!wcscmp(argv[2], L"texts")) {
    EnumChildWindows(found, print_control, 0);
  } else if (!wcscmp(argv[2], L"next")) {
    PostMessageW(GetDlgItem(found, 1), BM_CLICK, 0, 0);
  } else if (!wcscmp(argv[2], L"click") && argc > 3) {
    EnumChildWindows(found, click, (LPARAM)_wtoi(argv[3]));
  } else if (!wcscmp(argv[2], L"set-dir") && argc > 3) {
    EnumChildWindows(found, set_folder, (LPARAM)argv[3]);
  } else {
    return 1;
  }
  fflush(stdout);
  return busy ? 3 : 0;
}
