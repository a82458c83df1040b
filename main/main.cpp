// Start-up: opens (creating on first start) the workstation's database, opens
// the data module's start-up views and reports what it opened.

#include "app/core/Ambiente.h"
#include "app/core/TDM.h"
#include "platform/io/IniFile.h"
#include "schema/Migracoes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace vestra;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vestra"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        QString database = io::lerIni(caminhoVestraIni(), QStringLiteral("CONEXAO"), QStringLiteral("DATABASE"));
        if (database.isEmpty()) {
            // First start: an embedded database in the data folder.
            const QString pasta = pastaDados();
            QDir().mkpath(pasta);
            database = pasta + QStringLiteral("VESTRA.FDB");
            if (!QFileInfo::exists(database)) {
                out << "Criando o banco de dados " << database << Qt::endl;
                schema::criarBanco(parametrosConexao(database));
            }
        }
        QElapsedTimer timer;
        timer.start();
        {
            db::Connection c;
            c.open(parametrosConexao(database));
            schema::migrar(c);
        }
        SystemClock clock;
        TDM dm(parametrosConexao(database), clock);
        dm.abrirVisoesIniciais();
        out << "Banco de dados aberto: " << database << Qt::endl;
        for (db::CachedView *v : dm.visoesIniciais())
            out << "  " << v->objectName() << ": " << v->recordCount() << " registro(s)" << Qt::endl;
        out << "Tempo de abertura: " << timer.elapsed() << " ms" << Qt::endl;
        const QStringList falhas = dm.gravarPendentes();
        for (const QString &f : falhas)
            err << f << Qt::endl;
        return falhas.isEmpty() ? 0 : 1;
    } catch (const db::DbError &e) {
        err << "Não foi possível carregar o sistema - BD Firebird: " << e.message() << Qt::endl;
        return 1;
    }
}
