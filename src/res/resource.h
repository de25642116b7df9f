// Resource and control ids of the launcher executable, shared by launcher.rc and the C++ code.
// Plain macros so that the resource compiler can read this file as well.
#ifndef QLN_RES_RESOURCE_H
#define QLN_RES_RESOURCE_H

// Version of the launcher, in the version-information resource.
#define QLN_VERSION_NUMBERS 0, 1, 0, 0
#define QLN_VERSION_TEXT "0.1.0.0"

// Application manifest (RT_MANIFEST, the id the loader looks for in an executable).
#define IDR_APP_MANIFEST 1

// Dialog templates.
#define IDD_PROGRESS_DIALOG 103  // progress dialog, class "MyDialogClass"
#define IDD_QUESTION_DIALOG 104  // no runtime found: Download, Locate or Cancel

// Icon group shown in both dialogs and registered with the dialog class.
#define IDI_LAUNCHER_ICON 1001

// Controls. Cancel in both dialogs is the standard IDCANCEL (2).
#define IDC_PROGRESS_BAR 1001     // progress dialog: "msctls_progress32"
#define IDC_STATUS_LINE 1002      // progress dialog: download status, initially hidden
#define IDC_MAIN_TEXT 1003        // both dialogs: main text / question text
#define IDC_DOWNLOAD_BUTTON 1004  // question dialog: Download (default button)
#define IDC_LOCATE_BUTTON 1005    // question dialog: Locate
#define IDC_DIALOG_ICON (-1)      // both dialogs: static icon showing IDI_LAUNCHER_ICON

#endif  // QLN_RES_RESOURCE_H
