#pragma once
// The module's data module: the one database component Database1 through
// which every query reaches the host's database, the language dispatcher and
// the localizer of the standard widgets' texts.

#include "data/Localizer.h"
#include "data/ModuleConfig.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Language.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    db::Database Database1;
    ui::LanguageDispatcher& siLangDispatcher_Main;
    Localizer cxLocalizer;

    // Makes the code the session's current company.
    void SetEmpresa(double empresa);

    // Reads and consumes the session parameters the host left in
    // zuvra.zuvra_session: one "name=value" line per row, each ended by CR LF.
    QString ParametrosSessao();

    // Design-time parameter list of Database1, with the standalone connection
    // settings of the module's configuration file when it has them.
    static QStringList designParams(const ModuleConfig& config);

    // Folder of the host executable (where "traducaodevexpress.ini" is looked for).
    static QString hostExecutableDir();

    const ModuleConfig& config() const { return config_; }

private:
    void DataModuleCreate();
    void Database1Connect(db::Database& database);
    void applyLanguage(int language);

    ModuleConfig config_;
    QTranslator qtTranslator_;
    bool qtTranslatorInstalled_ = false;
    bool localizerInstalled_ = false;
};

// Module-wide reference, created at start-up and freed by LibExit.
extern TDataModule_Library* DataModule_Library;

// True when the server and local clocks differ by more than three hours
// (0.125 day); exactly three hours passes.
bool RelogioDivergente(double servidor, double local);
