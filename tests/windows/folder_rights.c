/* Sets the rights on a folder for the installer test, under Wine:
 *
 *   folder_rights FOLDER admins   only SYSTEM and Administrators may write;
 *                                 Users may read (a protected DACL)
 *   folder_rights FOLDER users    as admins, and Users may also change files
 *                                 (a folder Tolvex 30 writes to)
 *
 * The rights are inherited by what is made in the folder. Exit code 0 when
 * they were set, 1 otherwise. */
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>
#include <wchar.h>

int wmain(int argc, wchar_t **argv) {
  if (argc != 3) {
    fputs("usage: folder_rights FOLDER admins|users\n", stderr);
    return 2;
  }
  const wchar_t *sddl;
  if (!wcscmp(argv[2], L"admins"))
    sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
  else if (!wcscmp(argv[2], L"users"))
    sddl = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;BU)";
  else
    return 2;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, NULL)) {
    fprintf(stderr, "bad descriptor: %lu\n", GetLastError());
    return 1;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = NULL;
  GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
  DWORD status = SetNamedSecurityInfoW(argv[1], SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, NULL, NULL,
                                       dacl, NULL);
  LocalFree(descriptor);
  if (status != ERROR_SUCCESS) {
    fprintf(stderr, "SetNamedSecurityInfo: %lu\n", status);
    return 1;
  }
  return 0;
}
