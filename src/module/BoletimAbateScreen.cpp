#include "module/BoletimAbateScreen.h"

// TO BE COMPLETED BY THE BULLETIN LIST SCREEN: create TF_BoletimAbate here
// (F_BoletimAbate = new TF_BoletimAbate(owner), reset to nullptr when the
// creation throws) and return it. Until the list screen exists the library
// has no screen to show and returns nullptr.
QWidget* createBoletimAbateScreen(QWidget* owner)
{
    (void)owner;
    return nullptr;
}

void forgetBoletimAbateScreen(QWidget* screen)
{
    (void)screen;
}
