/*
 * Turns a raw error message into something the user can read, and serves as the exception handler
 * of the application. A message that contains CTB_ONLINE goes to the accounting path, which has
 * the database record the inconsistencies, lists them in their own window and then clears them.
 * Any other message is kept raw in sMensagemTecnica and shown in Memo1 as a text found in the
 * message itself or asked of the database. The flag showing_ spans the modal loop, so errors
 * raised meanwhile join the technical text instead of opening the dialog again.
 */
#include "errors/U_Erro.h"

#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ToolBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>

#include <memory>

TF_Erro* F_Erro = nullptr;

namespace {

QPixmap backgroundPicture(QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A soft band on the left and a thin frame: the dialog has no border of its own.
    QLinearGradient g(0, 0, 150, 0);
    g.setColorAt(0, QColor(0x1f, 0x3d, 0x7a));
    g.setColorAt(1, QColor(0x5b, 0x7f, 0xc0));
    p.fillRect(QRect(0, 0, 150, size.height()), g);
    p.setPen(QPen(QColor(255, 255, 255, 90), 10));
    // The radii are 40, 70, 100 and 130 around x = 20, so the widest ring reaches x = 150, the
    // right edge of the band; the translucent white would not show on the white beyond it.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPoint(20, size.height() - 10), 40 + i * 30, 40 + i * 30);
    p.setPen(QPen(QColor(0, 0, 0x80), 1));
    // A one-pixel outline covers one pixel more than the rectangle's size, so the size is reduced
    // by one to keep the right and bottom edges inside the picture.
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    return pm;
}

// Both sides of the triangle's box come from the width, so the shape keeps its proportions
// whatever the height: a 53 by 57 picture gives a 45 by 45 box.
QPixmap iconPicture(QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(4, 6, size.width() - 8, size.width() - 8);
    QPainterPath tri;
    tri.moveTo(r.center().x(), r.top());
    tri.lineTo(r.right(), r.bottom());
    tri.lineTo(r.left(), r.bottom());
    tri.closeSubpath();
    p.fillPath(tri, QColor(0xf2, 0xb1, 0x1b));
    p.setPen(QPen(QColor(0x80, 0x50, 0), 2));
    p.drawPath(tri);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(int(r.height() * 0.6));
    p.setFont(f);
    p.setPen(Qt::black);
    // The box of the mark starts a quarter lower than the triangle's, which centres the mark in
    // the wide lower part rather than under the tip.
    p.drawText(r.adjusted(0, r.height() * 0.25, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
    return pm;
}

// The text for an error of the connection itself (lost, not opened) or of
// the database's disk (full, failing): the database cannot be asked for it,
// or may fail again when asked. The driver puts the explanation in
// Portuguese after the first line; without one, a connection error gets a
// plain sentence and the message, a disk error is asked of the database as
// any other. Empty for any other error.
QString textoSemConsulta(const QString& message)
{
    // The sets hold plain numbers because toInt drops the leading zeros: "ORA-01017" is found as
    // 1017. Only the first code in the message decides.
    static const QRegularExpression codigo(QStringLiteral("ORA-(\\d{5})"));
    static const QSet<int> conexao{1017, 1033, 3113, 3114, 12154, 12170, 12514, 12541};
    static const QSet<int> disco{1114, 1115, 1653};
    const auto m = codigo.match(message);
    // A message with no code gives 0, which is in neither set, and so takes the ordinary way
    // through the database.
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (!conexao.contains(n) && !disco.contains(n))
        return {};
    // The search starts after the matched code, so a line break before it is not taken for the
    // start of the explanation.
    const int quebra = message.indexOf(QLatin1Char('\n'), m.capturedEnd());
    const QString explicacao = quebra < 0 ? QString() : message.mid(quebra + 1).trimmed();
    if (!explicacao.isEmpty() || disco.contains(n))
        return explicacao;
    return QStringLiteral("Não foi possível falar com o banco de dados.\n") + message.trimmed();
}

}  // namespace

TF_Erro::TF_Erro(QWidget* parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setClientSize(479, 208);
    setFixedSize(479, 208);
    setCentered(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = create<QLabel>(QStringLiteral("Image1"), this);
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setPixmap(backgroundPicture(QSize(479, 208)));

    Image2 = create<QLabel>(QStringLiteral("Image2"), this);
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPixmap(iconPicture(QSize(53, 57)));

    Memo1 = create<QPlainTextEdit>(QStringLiteral("Memo1"), this);
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette mp = Memo1->palette();
    mp.setColor(QPalette::Text, ui::navy());
    mp.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(mp);
    Memo1->setPlainText(QString());  // one empty line

    SpeedButton1 = create<ui::FlatButton>(QStringLiteral("SpeedButton1"), QStringLiteral("&OK"),
                                          ui::Picture::None, this);
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setCursor(Qt::PointingHandCursor);

    auto* menu = new ui::PopupMenu(this, QStringLiteral("PopupMenu1"));
    PopupMenu1 = menu;
    menu->attachTo(Memo1);
    Copiarinformaestcnicas1 = menu->addItem(QStringLiteral("Copiarinformaestcnicas1"),
                                            QStringLiteral("Copiar informações técnicas"), QKeySequence(),
                                            [this] { Copiarinformaestcnicas1Click(); });
    Fechar1 = menu->addItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"), ui::keys::enter(),
                            [this] { SpeedButton1Click(); });

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { ui::guard([this] { SpeedButton1Click(); }); });
    setKeyPreview(true);
}

// Only the text of the exception is used from here on; its type plays no part in choosing the
// path.
void TF_Erro::Translate(QObject* sender, std::exception_ptr e)
{
    Translate(sender, ui::exceptionMessage(e));
}

// The mark is looked for anywhere in the message and in capitals only. On the accounting path the
// message itself is neither shown nor stored, so sMensagemTecnica keeps the text of the previous
// ordinary error.
void TF_Erro::Translate(QObject*, const QString& message)
{
    if (!message.contains(QStringLiteral("CTB_ONLINE"), Qt::CaseSensitive))
        translateOrdinary(message);
    else
        translateAccounting();
}

void TF_Erro::translateOrdinary(const QString& message)
{
    // One dialog at a time: an error raised while one is shown (the focus
    // leaving a cell whose text the first error refused, say) adds its text
    // to the open dialog instead of opening it a second time.
    if (showing_) {
        // The first test catches a repeat of the whole text, the second a repeat of one of its
        // lines, so an error raised again and again is noted once. Memo1 keeps the first error's
        // text; the addition is seen through technicalInformation, which reads the field when the
        // user copies.
        if (message != sMensagemTecnica && !sMensagemTecnica.split(QStringLiteral("\r\n")).contains(message))
            sMensagemTecnica += QStringLiteral("\r\n") + message;
        return;
    }
    // Stored before the query, so the raw message is kept even when asking for its translation
    // fails.
    sMensagemTecnica = message;
    // An empty answer means that the database may be asked. A disk error whose message has no
    // explanation also comes back empty and takes the query below.
    if (const QString semConsulta = textoSemConsulta(message); !semConsulta.isEmpty()) {
        Memo1->setPlainText(semConsulta);
    } else {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSqlText(QStringLiteral("select zuvra.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // The message travels as a parameter, so quotes or line breaks in it cannot disturb the
        // statement.
        q->paramByName(QStringLiteral("1")).setAsString(message);
        q->open();
        QString texto = q->isEmpty() ? QString() : q->fieldByName(QStringLiteral("MENSAGEM")).asString();
        texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Memo1->setPlainText(texto);
    }
    Memo1->setFocus();
    // Set only after the query has succeeded: an error raised while the text is being fetched
    // finds no dialog open and must not be treated as an addition to one.
    showing_ = true;
    // Lowers the flag on every way out of showModal, an exception included. If it stayed raised,
    // later errors would only be added to the technical text and no dialog would appear.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{showing_};
    showModal();
}

void TF_Erro::previewKey(QKeyEvent* e, bool& handled)
{
    // Esc closes the dialog as "&OK" does.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        handled = true;
        SpeedButton1Click();
    }
}

// Works in a fixed order: record the inconsistencies, show them, clear them. The recording is
// outside the try block, so when it fails the error leaves at once, with no window opened and
// nothing cleared.
void TF_Erro::translateAccounting()
{
    auto run = [](const QString& block) {
        auto q = std::make_unique<db::Query>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->setSqlText(block);
        q->execSQL();
    };
    run(QStringLiteral("BEGIN") + QStringLiteral("  ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") +
        QStringLiteral("END;"));

    // The window goes before the rows are deleted, so it is gone even if the database block fails.
    // The pointer is reset because the window's other users, this function included, test it for
    // null.
    auto clear = [&] {
        if (F_ProcessarContabilizacaoInconsistencia) {
            F_ProcessarContabilizacaoInconsistencia->release();
            F_ProcessarContabilizacaoInconsistencia = nullptr;
        }
        run(QStringLiteral("BEGIN") +
            QStringLiteral("  ZUVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") +
            QStringLiteral("  DELETE ZUVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    };
    try {
        // If the constructor throws, the pointer is not assigned, so clear does not release a
        // half-built window.
        F_ProcessarContabilizacaoInconsistencia = new TF_ProcessarContabilizacaoInconsistencia(
            ui::Application::instance().hasMainWindow() ? ui::Application::instance().mainWindow() : nullptr);
        auto& q = F_ProcessarContabilizacaoInconsistencia->Q_Inconsistencia;
        // The constructor has already opened the query; it is reopened to count and show freshly
        // read rows. With no rows the window is not shown, but the clearing still runs.
        q.close();
        q.open();
        if (q.recordCount() > 0)
            F_ProcessarContabilizacaoInconsistencia->showModal();
    } catch (...) {
        // The window goes and the inconsistencies are cleared before the error leaves.
        try {
            clear();
        } catch (...) {
        }
        // An error of the clearing was swallowed above, so the one that leaves here is still the
        // error that stopped the listing.
        throw;
    }
    // Kept outside the try block: a failure here reaches the caller and does not run the clearing
    // a second time.
    clear();
}

QString TF_Erro::memoText() const
{
    // The memo's lines, each ended by CR LF; a text that ends with a line
    // break has no empty line after it.
    QString plain = Memo1->toPlainText();
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (plain.isEmpty())
        return QString();
    // Only one final break is dropped: "a" and "b" on two lines give "a\r\nb\r\n" with or without
    // a break after "b", while a second final break would remain as an empty line.
    if (plain.endsWith(QLatin1Char('\n')))
        plain.chop(1);
    QString out;
    for (const QString& line : plain.split(QLatin1Char('\n')))
        out += line + QStringLiteral("\r\n");
    return out;
}

// memoText already ends in a line break and gets another here, and the empty item adds one more,
// so two blank lines separate the shown text from the technical heading. With an empty memo, the
// heading is followed by two blank lines as well.
QString TF_Erro::technicalInformation() const
{
    const QStringList items = {QStringLiteral("****** Mensagem Exibida ******"),
                               memoText(),
                               QString(),
                               QStringLiteral("****** Mensagem Técnica ******"),
                               sMensagemTecnica};
    QString text;
    for (const QString& item : items)
        text += item + QStringLiteral("\r\n");
    return text;
}

// The one way to close the dialog, shared by the button, the "Fechar" menu item and Esc.
void TF_Erro::SpeedButton1Click()
{
    closeWith(QDialog::Accepted);
}

void TF_Erro::Copiarinformaestcnicas1Click()
{
    QGuiApplication::clipboard()->setText(technicalInformation());
}
