#pragma once
// The base of every window of the module: a QDialog that keeps its components
// in creation order, previews keys before the focused control, runs its event
// hooks behind ui::guard, and carries the look (font, black text, white strip).

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>

#include <utility>
#include <vector>

class QKeyEvent;

namespace ui {

// The look shared by every window.
QFont lookFont();                 // "Liberation Sans" 8 pt (the default sans when missing)
QFont boldFont(int pointSize = 8);
QColor navy();                    // caption colour of flat buttons and data labels (#000080)

class Form : public QDialog {
    Q_OBJECT
public:
    enum class Border {
        Sizeable,   // resizable frame, system menu, minimise button
        Single,     // fixed size, system menu (and minimise when asked)
    };

    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // ---- components in creation order
    // Appends once; the object keeps its objectName. Deleted objects drop out.
    void registerComponent(QObject* component);
    std::vector<QObject*> components() const;
    // Creates a named child, registers it and returns it:
    //   auto* e = create<ui::DBEdit>("DBEdit1", panel);
    template <typename T, typename... Args>
    T* create(const QString& name, Args&&... args) {
        T* obj = new T(std::forward<Args>(args)...);
        if (!obj->parent())
            obj->setParent(this);
        obj->setObjectName(name);
        registerComponent(obj);
        return obj;
    }
    // Finds a named descendant (nullptr when missing).
    template <typename T = QObject>
    T* component(const QString& name) const { return findChild<T*>(name); }
    // The form that holds a widget (nullptr when none).
    static Form* of(const QObject* obj);

    // ---- key preview: previewKey runs for every key press in the window
    // before the focused control sees it (when keyPreview is on).
    void setKeyPreview(bool on) { keyPreview_ = on; }
    bool keyPreview() const { return keyPreview_; }

    // ---- geometry and frame
    void setClientSize(int width, int height);
    void setBorder(Border b, bool minimizeButton = false);
    // A sizeable window has a maximise button unless this turns it off.
    void setMaximizeButton(bool on);
    Border border() const { return border_; }
    void setCentered(bool on) { centered_ = on; }

    // ---- focus
    // The control with the focus inside this window (nullptr when none).
    QWidget* activeControl() const;
    // nullptr takes the focus from whatever control holds it (a data-aware
    // control then writes its text into its field).
    void setActiveControl(QWidget* w);

    // ---- showing
    // Runs onCreate once (the first time the form is shown, or when called).
    void ensureCreated();
    int showModal();                      // exec(); returns the modal result
    void showModeless();
    int modalResult() const { return result(); }
    // Closes with a result (QDialog::Accepted / Rejected / any code); the
    // close hook may refuse.
    void closeWith(int result) { done(result); }
    // Runs onDestroy (under guard) and deletes the form later.
    void release();

    void done(int r) override;

protected:
    // Event hooks, each run behind ui::guard. Derived screens override them
    // under the system's handler names and call these from there.
    virtual void onCreate() {}
    virtual void onShow() {}
    virtual void onActivate() {}
    // Set allow = false to keep the window open.
    virtual void onClose(bool& allow) { (void)allow; }
    virtual void onDestroy() {}
    // Key preview: set handled = true to swallow the key.
    virtual void previewKey(QKeyEvent* e, bool& handled) { (void)e; (void)handled; }

    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class KeyPreviewFilter;
    bool dispatchPreview(QKeyEvent* e);
    void fireActivate();

    std::vector<QPointer<QObject>> components_;
    bool keyPreview_ = false;
    bool created_ = false;
    bool centered_ = true;
    bool activatedSinceShow_ = false;
    bool inClose_ = false;
    Border border_ = Border::Sizeable;
};

// The Enter rule, for the screens' key handlers: with Enter (or Return) and a
// focused control that is
//  - an ordinary control: moves the focus to the next control in tab order
//    and returns true (the key is to be swallowed);
//  - a DBGrid: moves its selected column one to the right, wrapping to the
//    first, and returns false (the key also reaches the grid);
//  - a cell editor in a DBGrid: the same move, which hands the typed text to
//    the field and closes the editor; returns true (the key is to be
//    swallowed: passed on to the grid, which now has the focus, it would be
//    taken for a second Enter and move once more);
//  - a multi-line editor (QPlainTextEdit, QTextEdit, DBMemo): with
//    MultiLine::KeepsEnter does nothing and returns false (the editor starts
//    a new line); with MultiLine::MovesOn it is treated as an ordinary control.
// Any other key, or no focused control: returns false and does nothing.
enum class MultiLine { KeepsEnter, MovesOn };
bool enterMovesOn(QWidget* focused, QKeyEvent* e, MultiLine multiLine = MultiLine::KeepsEnter);

// For a control that refuses to be left (a value it cannot accept): called
// from its focus-out, takes the focus back at once, before the control that
// was to receive it gets it, so that control runs neither its enter nor its
// exit handlers and the two cannot hand the focus back and forth. Does
// nothing when w can no longer hold the focus.
void keepFocus(QWidget* w);
// True while keepFocus takes the focus back: the focus events sent meanwhile
// are neither entries nor exits.
bool focusBeingKept();

// Moves the focus to the next (or previous) control in the tab order of the
// window that holds w, as Tab would.
void focusNextControl(QWidget* w, bool forward = true);

}  // namespace ui
