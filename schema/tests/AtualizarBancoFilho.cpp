// A program start reduced to its upgrade: what the tests kill at chosen
// moments. Exit 0 when the database is up to date (the text for the user on
// standard output), 3 when the upgrade was refused, 1 on another failure.

#include "schema/Migracoes.h"
#include "testing/TempDatabase.h"

#include <QTextStream>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    try {
        const vestra::schema::Atualizacao a =
            vestra::schema::atualizarBanco(vestra::fixtures::testAccount(QString::fromLocal8Bit(argv[1])));
        QTextStream(stdout) << a.aviso() << Qt::endl;
        return 0;
    } catch (const vestra::schema::FalhaAtualizacao &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 3;
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << Qt::endl;
        return 1;
    }
}
