#include "module/BoletimAbateScreen.h"

#include "bulletin/U_BoletimAbate.h"

QWidget* createBoletimAbateScreen(QWidget* owner)
{
    // CriaF_BoletimAbate makes F_BoletimAbate designate the screen while it is
    // being created and nulls it when the creation throws.
    return CriaF_BoletimAbate(owner);
}

void forgetBoletimAbateScreen(QWidget* screen)
{
    if (F_BoletimAbate == screen)
        F_BoletimAbate = nullptr;
}
