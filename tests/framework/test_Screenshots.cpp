// Pictures of a list screen and a detail screen for a visual check of the
// look, written when FW_SCREENSHOT_DIR names a folder (run under Xvfb).

#include "Fixture.h"
#include "Screens.h"

#include "framework/NumEdit.h"

#include <QDir>
#include <QLabel>

namespace fwtest {
namespace {

class Screenshots : public DbTest {};

TEST_F(Screenshots, ListAndDetailScreens) {
    const QString dirName = qEnvironmentVariable("FW_SCREENSHOT_DIR");
    if (dirName.isEmpty())
        GTEST_SKIP() << "FW_SCREENSHOT_DIR not set";
    TF_TesteLista lista(0);
    lista.show();
    QApplication::processEvents();
    lista.DBGrid1->setFocus();
    QApplication::processEvents();
    const QString listPath = QDir(dirName).filePath(QStringLiteral("fw_lista.png"));
    ASSERT_TRUE(lista.grab().save(listPath));

    Itens it;
    TF_TesteDetalhe d;
    d.bind(it.q);
    auto* num = d.create<TNumEdit>(QStringLiteral("NumEdit1"));
    d.clientLayout()->addWidget(num);
    num->setValue(1234567.5);
    it.q.locate(QStringLiteral("ID"), {2.0});
    it.q.edit();
    d.show();
    QApplication::processEvents();
    const QString detailPath = QDir(dirName).filePath(QStringLiteral("fw_detalhe.png"));
    ASSERT_TRUE(d.grab().save(detailPath));
    it.q.cancel();
    d.NO_Update = true;
    d.close();
    lista.close();
}

}  // namespace
}  // namespace fwtest
