#pragma once

// The party windows' tests: a workstation on a temporary database with a few
// countries and states, scripted prompts, a fixed clock and an in-memory
// secret store.

#include "app/core/Shell.h"
#include "app/core/TDM.h"
#include "app/ui/TfrmPesquisa.h"
#include "platform/secrets/Cofre.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include "testing/Janelas.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vestra::testes {

// Answers the next search window: picks the row holding `texto`, or closes
// the window with nothing chosen for an empty text.
inline void escolherNaPesquisa(const QString &texto)
{
    fixtures::quandoAparecer<TfrmPesquisa>([texto](TfrmPesquisa *t) {
        if (texto.isEmpty()) {
            t->close();
            return;
        }
        QTest::keyClicks(t->findChild<QLineEdit *>(QStringLiteral("edtFiltro")), texto);
        QTest::keyClick(t->findChild<QTableView *>(QStringLiteral("dbgPesquisa")), Qt::Key_Return);
    });
}

class JanelaPartes : public ::testing::Test {
protected:
    fixtures::TempDatabase base;
    QTemporaryDir pasta;
    fixtures::ScriptedPrompts prompts;
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    CofreMemoria cofre;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<Shell> shell;

    void SetUp() override
    {
        db::Connection c;
        c.open(base.params());
        for (const char *sql : {"insert into TB_PAISES (CODIGO, DESCRICAO) values ('063', 'ARGENTINA')",
                                "insert into TB_PAISES (CODIGO, DESCRICAO) values ('105', 'BRASIL')",
                                "insert into TB_PAISES (CODIGO, DESCRICAO) values ('249', 'ESTADOS UNIDOS')",
                                "insert into TB_UF (CODIGO, DESCRICAO) values ('RJ', 'RIO DE JANEIRO')",
                                "insert into TB_UF (CODIGO, DESCRICAO) values ('SP', 'SAO PAULO')"})
            c.executeDirect(QString::fromLatin1(sql));
        c.close();
        abrirEstacao();
    }

    // The data module (again), reading what the database holds now.
    void abrirEstacao()
    {
        shell.reset();
        dm.reset();
        dm = std::make_unique<TDM>(base.params(), relogio);
        dm->abrirVisoesIniciais();
        shell = std::make_unique<Shell>(prompts, relogio, pasta.path() + QLatin1Char('/'), QString(), &cofre);
        shell->definirDM(dm.get());
    }

    void sql(const QString &comando, const QVariantList &p = {}) { dm->conexao().executeDirect(comando, p); }
    QVariant banco(const QString &consulta, const QVariantList &p = {})
    {
        return dm->conexao().queryValue(consulta, p);
    }
    int contar(const QString &tabela) { return banco(QStringLiteral("select count(*) from ") + tabela).toInt(); }

    template <class T = QWidget>
    static T *filho(QWidget *janela, const char *nome)
    {
        T *f = janela->findChild<T *>(QString::fromLatin1(nome));
        EXPECT_TRUE(f) << nome;
        return f;
    }
    // Types into an edit from its first position, as after a click on it.
    static void digitar(QWidget *janela, const char *nome, const QString &texto)
    {
        auto *e = filho<QLineEdit>(janela, nome);
        ASSERT_TRUE(e);
        ASSERT_FALSE(e->isReadOnly()) << nome;
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->home(false);
        QTest::keyClicks(e, texto);
    }
    QString ultimaMensagem() const { return prompts.vistos().isEmpty() ? QString() : prompts.vistos().last(); }
};

} // namespace vestra::testes
