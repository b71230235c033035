// SPDX-License-Identifier: MIT
// Resource identifiers shared by the dialog template and the window code.
#pragma once

#define IDD_MAIN_DIALOG 102
#define IDP_SOCKETS_INIT_FAILED 103
#define IDR_MAINFRAME 128

#define IDC_ENC_COMBINED 1000
#define IDC_ENCRYPT 1001
#define IDC_ENC_KEY1 1002
#define IDC_ENC_KEY2 1003
#define IDC_ENC_PLAIN 1004
#define IDC_ENC_CIPHER 1005
#define IDC_CREDIT 1006
#define IDC_DEC_COMBINED 1013
#define IDC_DEC_KEY1 1014
#define IDC_DEC_KEY2 1015
#define IDC_DEC_CIPHER 1016
#define IDC_DECODE_ONE 1017
#define IDC_DECODE_TWO 1018
#define IDC_DEC_PLAIN 1019
