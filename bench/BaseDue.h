/*
 * Fills a temporary database with one export process and its DU-E: a header row, 1,000 item rows
 * and one row per item in each of five sub-record tables. All of it goes in inside a single
 * transaction that is committed at the end. Each repeated insert uses one statement, prepared once
 * and re-bound per row. The per-item values are derived from the item number, so related
 * quantities and values agree across tables. baseDue() builds the database on first use and hands
 * every later caller the same instance.
 */
#pragma once

// The DU-E of the benchmarks: a process "EXP-0001/26" (code 1) whose DU-E
// has 1,000 items, each with five sub-record rows (a referenced invoice, a
// drawback, an LPCO, an export document, an attribute), on a temporary
// database made once per run.

#include "platform/db/Database.h"
#include "testing/TempDatabase.h"

#include <QString>
#include <QVariantList>

namespace vestra {

// Items are numbered 1 to kItens, and both loops below run over that range.
constexpr int kItens = 1000;

struct DueDb {
    fixtures::TempDatabase temp;
    DueDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        // For one-off inserts: the statement is prepared, bound and run once, then dropped.
        auto executar = [&](const QString &sql, const QVariantList &valores = {}) {
            db::Statement st(tx, sql);
            st.bindAll(valores);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) VALUES (1, 'EXP-0001/26', 1, "
                                "DATE '2026-12-13')"));
        executar(QStringLiteral("INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, UNIDADE_DESPACHO, "
                                "UNIDADE_EMBARQUE, FORMA_EXPORTACAO, MOEDA, TIPO_DOCUMENTO_FISCAL, TOTAL_LE, CRIACAO, "
                                "ALTERACAO) VALUES (1, 1, 1, '0817800', '0817800', '1001', 220, 1, 1250000, "
                                "'20261213094105', '20261213094105')"));
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE, ITEM, QUANTIDADE_ME, "
            "VALOR_CV, CHAVE_NFE, ENQUADRAMENTO_1, PESO_LIQUIDO, COMISSAO_AGENTE_PERCENTUAL, COMISSAO_AGENTE_VALOR, "
            "NFE_NCM, NFE_NCM_CODIGO, NFE_DESCRICAO, NFE_EXPORTADOR_CNPJ, NFE_EXPORTADOR_NOME, PAIS_DESTINO, "
            "CONDICAO_VENDA, ME_COMERCIALIZACAO, QUANTIDADE_MC, NCM_UNIDADE_MEDIDA, PRODUTO, CFOP, VALOR_REAL, "
            "NFREF_TOTAL_QTDE, CRIACAO, ALTERACAO) VALUES (1, 1, ?, ?, ?, ?, ?, ?, '80000', ?, 5, ?, '09011110', 812, "
            "?, '12345678000195', 'Exportadora de Café Ltda', 'US', 'FOB', 10, ?, 10, ?, '7101', ?, ?, "
            "'20261213094105', '20261213094105')"));
        const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
        // The 13 values fill the placeholders in order. For item 3 this gives the value 1003 for
        // both value columns, and 180 for quantity, net weight, marketed quantity and
        // referenced-invoice total. It also gives a 50.15 commission (5 % of 1003) and 5315.9
        // (1003 × 5.3) for VALOR_REAL.
        for (int i = 1; i <= kItens; ++i) {
            const double valor = 1000.0 + i;
            // The key gets the item number's last digit appended, so only ten distinct keys occur,
            // each shared by 100 items.
            item.bindAll({i, valor, i, 60.0 * i, valor, chave + QString::number(i % 10), 60.0 * i, valor * 0.05,
                          QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18, safra 2026, "
                                         "sacas de 60 kg - lote %1")
                              .arg(i),
                          60.0 * i, QStringLiteral("CAFE-%1").arg(i), valor * 5.3, 60.0 * i});
            item.execute();
        }
        // chaveItem and fim are spliced into each template below. The first three columns name the
        // item. fim supplies the two timestamps and also the closing parenthesis of VALUES, so a
        // template without %2 would be left unclosed.
        const QString chaveItem = QStringLiteral("COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM");
        const QString fim = QStringLiteral("'20261213094105', '20261213094105')");
        // Every sub-record row takes code 1 within its item, so each item has exactly one row per
        // table.
        db::Statement nfRef(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_NF_REF (%1, COD_DUE_ITEM_NF_REF, ITEM, "
                                               "CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP, CRIACAO, ALTERACAO) VALUES "
                                               "(1, 1, ?, 1, 1, ?, ?, '09011110', '5501', %2")
                                    .arg(chaveItem, fim));
        db::Statement drawback(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DRAWBACK (%1, COD_DRAWBACK, TIPO, CNPJ, "
                                                  "NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, QUANTIDADE, "
                                                  "VALOR_RE_COM_COBERTURA, CRIACAO, ALTERACAO) VALUES (1, 1, ?, 1, 'AC', "
                                                  "'12345678000195', '00000812', '20260001234', '001', ?, ?, %2")
                                       .arg(chaveItem, fim));
        db::Statement lpco(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_LPCO (%1, COD_LPCO, LPCO, CRIACAO, "
                                              "ALTERACAO) VALUES (1, 1, ?, 1, 'E2600001234', %2")
                                   .arg(chaveItem, fim));
        db::Statement docExp(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_DOC_EXP (%1, COD_DOC_EXP, TIPO, NUMERO, "
                                                "QUANTIDADE, ITEM, CRIACAO, ALTERACAO) VALUES (1, 1, ?, 1, 'DUE', "
                                                "'26BR0001234567', ?, '1', %2")
                                     .arg(chaveItem, fim));
        db::Statement atributo(tx, QStringLiteral("INSERT INTO PROCESSO_DUE_ITEM_ATRIBUTO (%1, COD_ITEM_ATRIBUTO, "
                                                  "DESCRICAO, COD_ATRIBUTO, COD_ATT, ATRIBUTO, OBRIGATORIO, CRIACAO, "
                                                  "ALTERACAO) VALUES (1, 1, ?, 1, 'Tipo de café', 17, 'ATT_1234', "
                                                  "'Arábica', 'Sim', %2")
                                       .arg(chaveItem, fim));
        for (int i = 1; i <= kItens; ++i) {
            // The referenced invoice reuses the item's key, and its quantity of 60 × i equals the
            // item's NFREF_TOTAL_QTDE.
            nfRef.bindAll({i, chave + QString::number(i % 10), 60.0 * i});
            nfRef.execute();
            // The drawback's quantity and covered value repeat the item's 60 × i and 1000 + i.
            drawback.bindAll({i, 60.0 * i, 1000.0 + i});
            drawback.execute();
            // The LPCO and attribute statements bind only the item number, so one value list
            // serves both.
            for (db::Statement *st : {&lpco, &atributo}) {
                st->bindAll({i});
                st->execute();
            }
            docExp.bindAll({i, 60.0 * i});
            docExp.execute();
        }
        // Nothing is committed until every row of all six tables is in.
        tx.commit();
    }
};

// Function-local static: the database is filled on the first call, and every later call returns
// that same object. Anything one caller changes is seen by the benchmarks that run after it. The
// object is destroyed at program exit.
inline DueDb &baseDue()
{
    static DueDb db;
    return db;
}

} // namespace vestra
