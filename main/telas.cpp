// vestra_telas FOLDER: opens every window of the program in turn over a
// temporary database holding a few rows, and saves a picture of each into
// FOLDER (one PNG per window, named after its class). Used by scripts/screens
// to look at the windows as a user sees them. The rows and the windows come
// from each subsystem's record.

#include "main/Subsistemas.h"

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "app/ui/Aparencia.h"
#include "app/ui/TfrmPrincipal.h"
#include "platform/Clock.h"
#include "platform/db/Database.h"
#include "platform/prompts/QtPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using namespace vestra;

namespace {

class CameraPasta : public Camera {
public:
    explicit CameraPasta(QString pasta) : m_pasta(std::move(pasta)) {}

    void foto(QDialog *janela, const QString &titulo) override
    {
        std::unique_ptr<QDialog> dono(janela);
        prepararJanela(janela, titulo);
        janela->show();
        const QString nome = janela->objectName().isEmpty() ? QString::fromLatin1(janela->metaObject()->className())
                                                           : janela->objectName();
        instantaneo(janela, nome);
        janela->hide();
    }

    void instantaneo(QWidget *janela, const QString &nome) override
    {
        mostrar();
        if (janela->grab().save(QDir(m_pasta).filePath(nome + QStringLiteral(".png"))))
            ++m_salvas;
    }

    void mostrar() override
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    int salvas() const { return m_salvas; }

private:
    QString m_pasta;
    int m_salvas = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    configurarAplicacao(app);
    if (argc < 2) {
        QTextStream(stderr) << "uso: vestra_telas PASTA\n";
        return 2;
    }
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(pasta);
    QTemporaryDir programa;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, programa.path());

    const QList<Subsistema> todos = subsistemas();
    fixtures::TempDatabase base;
    {
        db::Connection c;
        c.open(base.params());
        for (const Subsistema &s : todos)
            if (s.linhasExemplo)
                s.linhasExemplo(c);
        c.close();
    }
    SystemClock relogio;
    QtPrompts prompts;
    TDM dm(base.params(), relogio);
    dm.abrirVisoesIniciais();
    Shell shell(prompts, relogio, programa.path() + QLatin1Char('/'), QString());
    shell.definirDM(&dm);

    CameraPasta camera(pasta);
    camera.foto(new TfrmPrincipal(shell, dm, acoesDoMenu()), QStringLiteral("Principal"));
    for (const Subsistema &s : todos)
        if (s.telas)
            s.telas(shell, dm, camera);
    QTextStream(stdout) << pasta << "\n";
    return camera.salvas() > 0 ? 0 : 1;
}
