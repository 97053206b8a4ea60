// The multimedia-timer callback that animates the preview's selection frame.
// No preview window exists in this build, so there is nothing to redraw.
#include <windows.h>

extern "C" void CALLBACK MovieDashedLineTimer(UINT timerId, UINT message, DWORD_PTR user,
                                               DWORD_PTR reserved1, DWORD_PTR reserved2) {
    (void)timerId;
    (void)message;
    (void)user;
    (void)reserved1;
    (void)reserved2;
}
