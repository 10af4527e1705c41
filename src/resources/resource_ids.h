/*
 * Resource identifiers of 62811CFG.exe.
 *
 * Read by windres and by the C++ sources alike, so only plain #defines live
 * here and nothing is included.  The numbers are fixed: the program and its
 * tests use them by number.
 */
#ifndef QVD_RESOURCE_IDS_H
#define QVD_RESOURCE_IDS_H

/* clang-format off */

/* ---- Dialog templates ------------------------------------------------ */
#define IDD_MAIN                101   /* main window, class "62811CFG" */
#define IDD_PAGE_GENERAL        201
#define IDD_PAGE_PREFERENCES    202
#define IDD_PAGE_CLOCKS         203
#define IDD_PAGE_PANEL          204
#define IDD_PAGE_PANEL_POWER    205
#define IDD_PAGE_REGISTERS      206
#define IDD_CONFIGURE_MULTIPLE  301
#define IDD_MODIFY_REGISTER     302
#define IDD_ABOUT               303
#define IDD_EXPORT              304
#define IDD_EXPORT_SAVEAS_CHILD 305   /* child template of the Export As dialog */
#define IDD_WINCE_OPTIONS       306

/* ---- Icon, menu, bitmaps, binary resources --------------------------- */
#define IDI_MAIN                401   /* 32x32 and 16x16 at 16 colours, 48x48 at 256 */
#define IDR_MAIN_MENU           411
#define IDR_COMCTL_UPDATE       412   /* type "BINARY": the common-controls updater */
#define IDB_ABOUT_LOGO          421   /* 84x79, 8 bits per pixel */
#define IDB_ABOUT_ALTERNATE     422   /* 84x79, 8 bits per pixel */

/* Type name of resource 412, as a string for FindResource. */
#define RT_QVD_BINARY           "BINARY"

/* Controls without an identifier of their own (labels, group boxes). */
#define IDC_UNNAMED             (-1)

/* ---- Dialog 101, main window ----------------------------------------- */
#define IDC_TABS                1101  /* SysTabControl32 */
#define IDC_DIAGNOSTICS         1102  /* read-only multi-line edit */

/* ---- Dialog 201, General page ---------------------------------------- */
#define IDC_PLATFORM_ORVEL_R10A     1201
#define IDC_PLATFORM_ORVEL_R10B_2   1202
#define IDC_PLATFORM_USER_DEFINED   1203
#define IDC_PLATFORM_IDP68000       1204
#define IDC_PLATFORM_IDP68030       1205
#define IDC_PLATFORM_SH3_LCEVB      1206
#define IDC_REGISTER_ADDRESS        1207
#define IDC_DISPLAY_BUFFER_ADDRESS  1208
#define IDC_GENERAL_NOTE            1209

/* ---- Dialog 202, Preferences page ------------------------------------ */
#define IDC_BPP_1                   1301
#define IDC_BPP_2                   1302
#define IDC_BPP_4                   1303
#define IDC_BPP_8                   1304
#define IDC_PIVOT_ENABLE            1305
#define IDC_PIVOT_ALTERNATIVE       1306

/* ---- Dialog 203, Clocks page ----------------------------------------- */
#define IDC_CLKI                    1401  /* drop-down combo box */
#define IDC_CLKI_ACTUAL             1402
#define IDC_PCLK_SOURCE             1403
#define IDC_PCLK_DIVIDE             1404
#define IDC_PCLK_TIMING             1405
#define IDC_MCLK_SOURCE             1406
#define IDC_MCLK_DIVIDE             1407
#define IDC_MCLK_TIMING             1408
#define IDC_CLKI_HALF               3007  /* "CLKI/2" */

/* ---- Dialog 204, Panel page ------------------------------------------ */
#define IDC_PANEL_STN               1501
#define IDC_PANEL_TFT               1502
#define IDC_FORMAT2                 1503
#define IDC_DATA_WIDTH_NARROW       1504
#define IDC_DATA_WIDTH_WIDE         1505
#define IDC_PANEL_MONO              1506
#define IDC_PANEL_COLOR             1507
#define IDC_PANEL_SINGLE            1508
#define IDC_PANEL_DUAL              1509
#define IDC_FPLINE_LOW              1510
#define IDC_FPLINE_HIGH             1511
#define IDC_FPFRAME_LOW             1512
#define IDC_FPFRAME_HIGH            1513
#define IDC_PANEL_WIDTH             1514  /* drop-down combo box */
#define IDC_PANEL_HEIGHT            1515  /* drop-down combo box */
#define IDC_HNDP_EDIT               1516
#define IDC_HNDP_SPIN               1517
#define IDC_HNDP_SLIDER             1518
#define IDC_VNDP_EDIT               1519
#define IDC_VNDP_SPIN               1520
#define IDC_VNDP_SLIDER             1521
#define IDC_FPLINE_START_EDIT       1522
#define IDC_FPLINE_START_SPIN       1523
#define IDC_FPLINE_START_SLIDER     1524
#define IDC_FPFRAME_START_EDIT      1525
#define IDC_FPFRAME_START_SPIN      1526
#define IDC_FPFRAME_START_SLIDER    1527
#define IDC_FRAME_RATE              1528
#define IDC_PIXEL_CLOCK             1529
#define IDC_PREDEFINED_PANELS       1530  /* drop-down list */
#define IDC_MASK_FPSHIFT            1531
#define IDC_FRAME_REPEAT            1532
#define IDC_FPLINE_START_LABEL      3004
#define IDC_FPFRAME_START_LABEL     3005

/* ---- Dialog 205, Panel Power page ------------------------------------ */
#define IDC_HW_POWER_SAVE           1601
#define IDC_POWER_ON_TIME           1602
#define IDC_POWER_OFF_TIME          1603

/* ---- Dialog 206, Registers page -------------------------------------- */
#define IDC_REGISTER_LIST           1701  /* SysListView32, report style */
#define IDC_REGISTER_HINT           1702
#define IDC_REGISTER_NOTE           1703

/* ---- Dialog 303, About box ------------------------------------------- */
#define IDC_ABOUT_VERSION           2001
#define IDC_ABOUT_PICTURE           2002

/* ---- Dialog 302, Modify Register ------------------------------------- */
#define IDC_MODREG_NAME             2101
#define IDC_MODREG_VALUE            2102
#define IDC_MODREG_DECIMAL          2103
#define IDC_MODREG_HEX              2104

/* ---- Dialog 301, Configure Multiple ---------------------------------- */
#define IDC_MULTI_FILES             2201
#define IDC_MULTI_SELECTED          2202
#define IDC_MULTI_ADD               2203
#define IDC_MULTI_ADD_ALL           2204
#define IDC_MULTI_REMOVE            2205
#define IDC_MULTI_REMOVE_ALL        2206
#define IDC_MULTI_SHOW_ALL          2207
#define IDC_MULTI_SHOW_CONF         2208
#define IDC_MULTI_FILES_ONLY        2209
#define IDC_MULTI_CONFIGURE         2210
#define IDC_MULTI_DIRECTORY         2211
#define IDC_MULTI_PRESERVE          2212

/* ---- Dialogs 304 and 305, Export ------------------------------------- */
#define IDC_EXPORT_OPTIONS          2301  /* on child template 305 */
#define IDC_EXPORT_PREVIEW          2302  /* on child template 305 */
#define IDC_EXPORT_LIST             2303
/* File name field of the system's explorer-style save dialog. */
#define IDC_SAVEAS_FILE_NAME        1152

/* ---- Dialog 306, WinCE options --------------------------------------- */
#define IDC_WINCE_MODE              2401
#define IDC_WINCE_MODE_SPIN         2402

/* ---- Menu 411 commands ----------------------------------------------- */
#define IDM_FILE_OPEN               40001
#define IDM_FILE_SAVE               40002
#define IDM_FILE_SAVE_AS            40003
#define IDM_FILE_CONFIGURE_MULTIPLE 40004
#define IDM_FILE_EXPORT             40005
#define IDM_FILE_EXIT               40006
#define IDM_HELP_TOOLTIPS           40012
#define IDM_HELP_UPDATE_COMCTL      40013
#define IDM_HELP_ABOUT              40014
#define IDM_TIP_DELAY_100MS         40021
#define IDM_TIP_DELAY_250MS         40022
#define IDM_TIP_DELAY_500MS         40023
#define IDM_TIP_DELAY_1S            40024
#define IDM_TIP_DELAY_2S            40025
#define IDM_TIP_DELAY_5S            40026
#define IDM_HELP_WEB                40031

/* clang-format on */

#endif /* QVD_RESOURCE_IDS_H */
