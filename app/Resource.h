#pragma once
// Identifiers of the program's dialog template, icon, controls and commands.

inline constexpr int IDD_SENDARO_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

inline constexpr int IDC_EDIT_SHP = 1000;
inline constexpr int IDC_BUTTON_SHP = 1001;
inline constexpr int IDC_EDIT_KML = 1004;
inline constexpr int IDC_BUTTON_KML = 1005;

inline constexpr int ID_HELP = 57670;
