#pragma once
// The error dialog and the application-wide exception handler: Translate asks
// the database for the text to show for a raw error message and shows it in a
// borderless message dialog; an error of the connection itself (lost, or not
// opened) is shown from its own text, as the database cannot answer; an error
// of the accounting posting lists the posting's inconsistencies instead.

#include "platform/ui/Form.h"

#include <QString>

#include <exception>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
namespace ui { class FlatButton; }

class TF_Erro : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    // The exception handler the module application object calls.
    void Translate(QObject* sender, std::exception_ptr e);
    // Same, for a raw message.
    void Translate(QObject* sender, const QString& message);

    // Raw message of the last exception shown (the technical message).
    QString sMensagemTecnica;

    QLabel* Image1;           // background picture
    QLabel* Image2;           // icon
    QPlainTextEdit* Memo1;    // translated message
    ui::FlatButton* SpeedButton1;
    QMenu* PopupMenu1;
    QAction* Copiarinformaestcnicas1;
    QAction* Fechar1;

    // The memo's text as lines each ended by CR LF.
    QString memoText() const;
    // Text that "Copiar informações técnicas" puts on the clipboard.
    QString technicalInformation() const;

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

protected:
    void previewKey(QKeyEvent* e, bool& handled) override;

private:
    void translateOrdinary(const QString& message);
    void translateAccounting();
    bool showing_ = false;  // in its modal loop
};

// Module-wide reference, created at start-up and freed by LibExit.
extern TF_Erro* F_Erro;
