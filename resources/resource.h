// Resource identifiers shared by kivo.rc and the code.
#pragma once

#define IDI_KIVO 1
#define IDR_MANIFEST 1

#define KIVO_VERSION_BIN 0, 7, 2, 14
#define KIVO_VERSION_TEXT "0.7.2.14"

#define IDD_KIVO 100
#define IDC_MLOG 101
#define IDC_PSTATUS 102
