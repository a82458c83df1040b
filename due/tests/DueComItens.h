/*
 * Gives DU-E item tests a data module over a fresh temporary database with a fixed clock, holding
 * process 1 ("EXP-1") with DU-E 1. SetUp must run in order: build the module, open its initial
 * views, insert the rows, then build the item context from the module and the scripted prompts.
 * Tests write the header, items and sub-records by direct SQL, call abrir to reload the process
 * view from the database, then read rows through itens or stored values through banco.
 */
#pragma once

// A process with one DU-E whose items the test writes straight into the
// database, then opened through the data module as the DU-E window opens it.

#include "app/core/TDM.h"
#include "due/core/ItensDue.h"
#include "testing/ScriptedPrompts.h"
#include "testing/TempDatabase.h"
#include "due/core/VisoesDue.h"

#include <gtest/gtest.h>

#include <memory>

namespace vestra::fixtures {

using Valores = QList<QPair<QString, QVariant>>;

class DueComItens : public ::testing::Test {
protected:
    TempDatabase temp;
    FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};
    std::unique_ptr<TDM> dm;
    ScriptedPrompts prompts;
    std::unique_ptr<due::ContextoItensDue> ctx;

    void SetUp() override
    {
        dm = std::make_unique<TDM>(temp.params(), clock);
        dm->abrirVisoesIniciais();
        sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
        sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE) values (1, 1)");
        // Built last because it is given the module and the prompts, which must exist first.
        ctx = std::make_unique<due::ContextoItensDue>(due::ContextoItensDue{*dm, prompts, {}});
    }

    void sql(const QString &text, const QVariantList &params = {}) { dm->conexao().executeDirect(text, params); }
    QVariant scalar(const QString &text, const QVariantList &params = {}) { return dm->conexao().queryValue(text, params); }

    // The DU-E header's columns.
    void capa(const Valores &valores)
    {
        // Only the value is bound; the column name goes into the SQL text, so one update runs per
        // pair.
        for (const auto &[campo, valor] : valores)
            sql(QStringLiteral("update PROCESSO_DUE set %1 = ? where COD_PROCESSO = 1 and COD_DUE = 1").arg(campo), {valor});
    }

    void item(int codigo, const Valores &valores = {})
    {
        QStringList campos{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO_DUE"), QStringLiteral("COD_DUE_ITEM")};
        // The process and DU-E keys are literal 1s, so the first bound parameter is the item code.
        QStringList marcas{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("?")};
        QVariantList params{codigo};
        for (const auto &[campo, valor] : valores) {
            campos << campo;
            marcas << QStringLiteral("?");
            params << valor;
        }
        // For item(3, {{"PRODUTO", "x"}}) this runs "insert into PROCESSO_DUE_ITEM
        // (COD_PROCESSO,COD_PROCESSO_DUE,COD_DUE_ITEM,PRODUTO) values (1,1,?,?)" with 3 and "x".
        sql(QStringLiteral("insert into PROCESSO_DUE_ITEM (%1) values (%2)").arg(campos.join(','), marcas.join(',')), params);
    }

    // A sub-record row of an item: table, own key and further columns.
    void subRegistro(const QString &tabela, const QString &chave, int item, int codigo, const Valores &valores = {})
    {
        QStringList campos{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_PROCESSO_DUE"),
                           QStringLiteral("COD_PROCESSO_DUE_ITEM"), chave};
        // The two markers bind the item code and then the row's own key, matching the order of
        // params below.
        QStringList marcas{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("?"), QStringLiteral("?")};
        QVariantList params{item, codigo};
        for (const auto &[campo, valor] : valores) {
            campos << campo;
            marcas << QStringLiteral("?");
            params << valor;
        }
        sql(QStringLiteral("insert into %1 (%2) values (%3)").arg(tabela, campos.join(','), marcas.join(',')), params);
    }

    void abrir()
    {
        db::CachedView &p = *dm->cdsProcesso;
        // Closing and clearing first means no earlier parameter is left over, and the reopen reads
        // rows written by sql after the last open.
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
    }

    db::CachedView &itens() { return *visoesDue(*dm).cdsProcesso_DUE_Item; }

    // A column of an item as stored.
    QVariant banco(int item, const QString &campo)
    {
        return scalar(QStringLiteral("select %1 from PROCESSO_DUE_ITEM where COD_PROCESSO = 1 and COD_PROCESSO_DUE = 1 "
                                     "and COD_DUE_ITEM = ?")
                          .arg(campo),
                      {item});
    }
};

} // namespace vestra::fixtures
