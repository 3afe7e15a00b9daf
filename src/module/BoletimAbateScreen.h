#pragma once
// The one place where the library creates the bulletin list screen.

class QWidget;

// Creates a new bulletin list screen owned by owner and makes F_BoletimAbate
// designate it (already while its creation handlers run); on failure sets
// F_BoletimAbate to null and lets the error out. Returns the screen, or
// nullptr while the list screen is not part of the library.
QWidget* createBoletimAbateScreen(QWidget* owner);

// Forgets the screen if F_BoletimAbate designates it (it is being destroyed).
void forgetBoletimAbateScreen(QWidget* screen);
