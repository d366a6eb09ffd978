#pragma once
// Numbers of the program's own resources (mnemora.rc), shared with the code.

#define IDI_MNEMORA 1
// The wood-grain background of the password picture.
#define IDB_BITMAP101 101
// The input box: a prompt, one text field, OK and Cancel.
#define IDD_INPUTBOX 200
#define IDC_INPUTPROMPT 201
#define IDC_INPUTANSWER 202
