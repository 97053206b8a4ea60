// Drives a modal dialog that the calling thread is about to open: a helper
// thread waits for the dialog (found by a control only it has), then runs
// a script against it as a user would, answering the message boxes the
// dialog shows on the way.
#ifndef K240_TESTS_SUPPORT_MODAL_DIALOG_DRIVER_H
#define K240_TESTS_SUPPORT_MODAL_DIALOG_DRIVER_H

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "support/message_box_answerer.h"

// The dialog as the script sees it. Every call works from the helper thread.
class DialogRemote {
public:
    explicit DialogRemote(HWND dialog, DWORD threadId) : dialog_(dialog), threadId_(threadId) {}

    HWND Window() const { return dialog_; }
    HWND Item(int control) const { return GetDlgItem(dialog_, control); }
    std::string Text(int control) const;
    std::string Title() const;
    bool Checked(int control) const;
    bool Visible(int control) const;
    // The field's selection (start, end).
    std::pair<int, int> Selection(int control) const;
    HWND Focus() const;

    // Replaces the field's text by typing it, character by character.
    void Type(int control, const char* text);
    void TypeWide(int control, const wchar_t* text);
    void Click(int control);  // radio or check button
    void ChooseIndex(int control, int index);  // list box of a combo box

    // Presses a button without waiting for what it does (it may open a box).
    void Press(int control);
    // Waits for the next message box of the dialog's thread, records it and
    // presses `button`. A box with empty text when none came in time.
    SeenMessageBox AnswerBox(int button, int timeoutMs = 5000);
    // True when the dialog ended within the time.
    bool WaitClosed(int timeoutMs = 5000) const;

private:
    HWND dialog_;
    DWORD threadId_;
};

class ModalDialogDriver {
public:
    using Script = std::function<void(DialogRemote&)>;

    // Watches the calling thread for a visible dialog that holds `marker`.
    ModalDialogDriver(int marker, Script script);
    // Joins the helper; a dialog the script left open gets Cancel, so a
    // test never hangs.
    ~ModalDialogDriver();
    ModalDialogDriver(const ModalDialogDriver&) = delete;
    ModalDialogDriver& operator=(const ModalDialogDriver&) = delete;

    // Whether the dialog appeared and the script ran to its end (waits for
    // the helper to finish).
    bool Ran();
    // Whether the dialog had to be cancelled after the script.
    bool LeftOpen();

private:
    void Run();
    void Finish();

    int marker_;
    Script script_;
    DWORD threadId_;
    std::atomic<bool> ran_{false};
    std::atomic<bool> leftOpen_{false};
    std::atomic<bool> stop_{false};
    std::thread helper_;
};

#endif  // K240_TESTS_SUPPORT_MODAL_DIALOG_DRIVER_H
