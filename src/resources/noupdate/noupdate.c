/*
 * Stand-in for the common-controls update package.  62811CFG writes resource
 * 412 to the temporary folder and starts it when the user asks for an update;
 * a build made without a redistributable package carries this program there,
 * which only tells the user so.
 */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show)
{
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show;
    MessageBoxA(NULL,
                "This build of 62811CFG carries no common-controls update package, "
                "so nothing has been installed.\n\n"
                "Install a newer common-controls library for your system by other means, "
                "then start 62811CFG again.",
                "62811CFG", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    return 0;
}
