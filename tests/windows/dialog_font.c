/* Under Wine: the family of the font that Windows programs get for their
 * dialogs, one line each, in UTF-8:
 *   message-box TAB family   the message-box font of the system metrics,
 *                            which Qt takes as the application's font
 *   shell-dlg TAB family     "MS Shell Dlg 2", the dialogs' own font
 * The family is the one of the font actually chosen (its outline metrics),
 * not the name asked for, so a fallback shows under its own name. */
#include <windows.h>
#include <stdio.h>

static void show(const char *what, const LOGFONTW *wanted) {
  HDC dc = CreateCompatibleDC(NULL);
  HFONT font = CreateFontIndirectW(wanted);
  HGDIOBJ old = SelectObject(dc, font);
  static char buffer[4096];
  UINT size = GetOutlineTextMetricsW(dc, 0, NULL);
  OUTLINETEXTMETRICW *metrics = size ? (OUTLINETEXTMETRICW *)HeapAlloc(GetProcessHeap(), 0, size) : NULL;
  const wchar_t *family = L"(no outline font)";
  if (metrics && GetOutlineTextMetricsW(dc, size, metrics))
    family = (const wchar_t *)((const char *)metrics + (UINT_PTR)metrics->otmpFamilyName);
  WideCharToMultiByte(CP_UTF8, 0, family, -1, buffer, sizeof buffer, NULL, NULL);
  printf("%s\t%s\n", what, buffer);
  if (metrics) HeapFree(GetProcessHeap(), 0, metrics);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
}

int main(void) {
  NONCLIENTMETRICSW metrics = {sizeof metrics};
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    fputs("SystemParametersInfo failed\n", stderr);
    return 1;
  }
  show("message-box", &metrics.lfMessageFont);
  LOGFONTW shell = metrics.lfMessageFont;
  lstrcpyW(shell.lfFaceName, L"MS Shell Dlg 2");
  show("shell-dlg", &shell);
  return 0;
}
