/*
 * Fills a temporary database with one export process, its cover and the cover's items, additions
 * and drawback lines, in one transaction committed at the end. Items go in first, each with an
 * addition number computed from its item number. Then each addition goes in together with its
 * manufacturer and drawback line, in one pass. Last come the cover's drawback lines with their
 * invoices. Related rows repeat each other's quantities and values, all derived from the item,
 * addition or line number, and the tree they form has 1 + 1 + 1000 + 600 + 20 = 1,622 rows.
 */
#pragma once

// The RE of the benchmarks: a process "EXP-0001/26" (code 1) whose one cover
// has 1,000 items grouped five to an addition (200 additions), each addition
// with a manufacturer line and a drawback line, and the cover with ten
// drawback lines of one invoice each; on a temporary database made once per
// run.

#include "platform/db/Database.h"
#include "testing/TempDatabase.h"

#include <QString>
#include <QVariantList>

namespace vestra {

constexpr int kItensRe = 1000;
constexpr int kItensPorAdicao = 5;
// This is integer division, so 1,000 / 5 = 200. If kItensRe were not a multiple of
// kItensPorAdicao, the last items would name an addition that is never inserted; for example,
// 1,002 items give 200 additions, but item 1001 points to addition 201.
constexpr int kAdicoesRe = kItensRe / kItensPorAdicao;
constexpr int kDrawbacksCapa = 10;

struct ReDb {
    fixtures::TempDatabase temp;
    ReDb()
    {
        db::Connection c;
        c.open(temp.params());
        db::Transaction tx(c);
        auto executar = [&](const QString &sql, const QVariantList &valores = {}) {
            db::Statement st(tx, sql);
            st.bindAll(valores);
            st.execute();
        };
        executar(QStringLiteral("INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA, CLIENTE, DATA) VALUES (1, 'EXP-0001/26', 1, "
                                "DATE '2026-12-13')"));
        executar(QStringLiteral(
            "INSERT INTO PROCESSO_CAPA (COD_PROCESSO, COD_CAPA, REFERENCIA, DATA, EXP_CNPJ, EXP_EXPORTADOR, "
            "DESPACHO_COD, DESPACHO_DESC, EMBARQUE_COD, EMBARQUE_DESC, PAIS_COD, PAIS_DESC, CONDICAO_VENDA_COD, "
            "CONDICAO_VENDA_DESC, PAGTOTAL_VALOR_TOTAL, PAGTOTAL_MOEDA_COD, PAGTOTAL_MOEDA_DESC, PAGTOTAL_PESO_OPCAO, "
            "PAGTOTAL_FRETE_TOTAL, PAGTOTAL_FRETE_OPCAO, PAGTOTAL_SEGURO_TOTAL, PAGTOTAL_SEGURO_OPCAO, "
            "PAGTOTAL_ACRESCIMO_TOTAL, PAGTOTAL_ACRESCIMO_OPCAO, ENQ_ENQUADRAMENTO_1, ENQ_ENQUADRAMENTO_1D, ALTERACAO) "
            "VALUES (1, 1, 'EXP-0001-001', DATE '2026-12-13', '12345678000195', 'Exportadora de Café Ltda', "
            "'0817800', 'Porto de Santos', '0817800', 'Porto de Santos', '249', 'Estados Unidos', 'FOB', "
            "'Free on board', 1250000, '220', 'Dólar dos EUA', 'Não', 0, 'Não', 0, 'Não', 0, 'Não', '80000', "
            "'Exportação comum', '20261213094105')"));
        db::Statement item(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ITEM (COD_PROCESSO, COD_CAPA, COD_ITEM, ADICAO, REFERENCIA, DESCRICAO, "
            "NCM_CODIGO, NCM, NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, PT_VALOR_CV, PT_VALOR_LE, ME_COMERCIALIZACAO, "
            "ME_COM_QUANTIDADE, ME_QUANTIDADE, PL_QUANTIDADE, FABRICANTE, DRAWBACK_ATO, DRAWBACK_ITEM, "
            "PT_VALOR_FRETE, PT_VALOR_SEGURO, ENQ_ENQUADRAMENTO_1, ENQ_ENQUADRAMENTO_1D, CFOP, CHAVE_NFE, "
            "PT_VALOR_SEM_COBERTURA_CV, PT_VALOR_SEM_COBERTURA_LE) VALUES (1, 1, ?, ?, ?, ?, 812, '09011110', "
            "'Café não torrado, não descafeinado, em grão', 10, ?, ?, 10, ?, ?, ?, 1, '20260000001', '001', 0, 0, "
            "'80000', 'Exportação comum', '7101', ?, ?, ?)"));
        const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
        // The twelve values go in placeholder order. Both value columns and both uncovered-value
        // columns get 1000 + i, and the three quantities get 60 × i.
        for (int i = 1; i <= kItensRe; ++i) {
            const double valor = 1000.0 + i;
            // (i − 1) / 5 + 1 puts items 1–5 in addition 1, items 6–10 in addition 2, and so on up
            // to items 996–1000 in addition 200. For item 7 it gives 6 / 5 + 1 = 2.
            item.bindAll({i, (i - 1) / kItensPorAdicao + 1, QStringLiteral("CAFE-%1").arg(i),
                          QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18, safra 2026, "
                                         "sacas de 60 kg - lote %1")
                              .arg(i),
                          valor, valor, 60.0 * i, 60.0 * i, 60.0 * i, chave + QString::number(i % 10), valor, valor});
            item.execute();
        }
        // QTDE_ITEM is written as a literal 5 rather than taken from kItensPorAdicao, so changing
        // that constant leaves this column out of step.
        db::Statement adicao(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO (COD_PROCESSO, COD_CAPA, COD_ADICAO, QTDE_ITEM, REFERENCIA, NCM, "
            "NCM_DESCRICAO, NCM_UNIDADE_MEDIDA, PT_VALOR_CV, PT_VALOR_LE, ME_COMERCIALIZACAO, ME_COM_QUANTIDADE, "
            "ME_QUANTIDADE, PL_QUANTIDADE, EXP_CNPJ, EXP_EXPORTADOR, PAIS_COD, PAIS_DESC, CONDICAO_VENDA_COD, "
            "CONDICAO_VENDA_DESC, DESPACHO_COD, EMBARQUE_COD, PAGTOTAL_MOEDA_COD, ENQ_ENQUADRAMENTO_1, DRAWBACK_ATO) "
            "VALUES (1, 1, ?, 5, 'EXP-0001-001', '09011110', 'Café não torrado, não descafeinado, em grão', 10, ?, ?, "
            "10, ?, ?, ?, '12345678000195', 'Exportadora de Café Ltda', '249', 'Estados Unidos', 'FOB', "
            "'Free on board', '0817800', '0817800', '220', '80000', '20260000001')"));
        db::Statement fabricante(tx, QStringLiteral(
            "INSERT INTO PROCESSO_FABRICANTE (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_FABRICANTE, REFERENCIA, CNPJ, "
            "UF, PESO, QTDE, VALOR, OBS) VALUES (1, 1, ?, ?, 1, '98765432000110', 'MG', ?, ?, ?, "
            "'Fazenda Boa Vista')"));
        db::Statement drawback(tx, QStringLiteral(
            "INSERT INTO PROCESSO_CAPA_ADICAO_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_ADICAO, COD_DRAWBACK, CNPJ, NCM, "
            "VALOR_RE_COM_COBERTURA, VALOR_RE_SEM_COBERTURA, QUANTIDADE, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO) "
            "VALUES (1, 1, ?, 1, '12345678000195', 9011110, ?, 0, ?, '20260000001', '001')"));
        // For addition a, the value is 5000 + a and the three quantities are 300 × a (addition 2
        // gets 5002 and 600). Its manufacturer and drawback lines repeat those figures.
        for (int a = 1; a <= kAdicoesRe; ++a) {
            const double valor = 5000.0 + a;
            adicao.bindAll({a, valor, valor, 300.0 * a, 300.0 * a, 300.0 * a});
            adicao.execute();
            // The manufacturer code equals the addition number, so codes are unique over the cover
            // and each addition has exactly one manufacturer.
            fabricante.bindAll({a, a, 300.0 * a, 300.0 * a, valor});
            fabricante.execute();
            drawback.bindAll({a, valor, 300.0 * a});
            drawback.execute();
        }
        for (int d = 1; d <= kDrawbacksCapa; ++d) {
            executar(QStringLiteral("INSERT INTO PROCESSO_CAPA_DRAWBACK (COD_PROCESSO, COD_CAPA, COD_DRAWBACK, CNPJ, "
                                    "NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, VALOR_RE_COM_COBERTURA, QUANTIDADE) "
                                    "VALUES (1, 1, ?, '12345678000195', 9011110, '20260000001', '001', ?, ?)"),
                     {d, 100.0 * d, 10.0 * d});
            executar(QStringLiteral("INSERT INTO PROCESSO_CAPA_DRAWBACK_NOTA (COD_PROCESSO, COD_CAPA, COD_DRAWBACK, "
                                    "COD_DRAWBACK_NOTA, NUMERO, DATA, QUANTIDADE, VALOR) VALUES (1, 1, ?, 1, ?, "
                                    "'13/12/2026', ?, ?)"),
                     {d, chave + QString::number(d % 10), 10.0 * d, 100.0 * d});
        }
        tx.commit();
    }
};

// Same function-local static as baseDue: the database is built on the first call and shared by
// every later caller.
inline ReDb &baseRe()
{
    static ReDb db;
    return db;
}

// Rows of the tree: the process, the cover, its items, additions, the
// additions' manufacturer and drawback lines, the cover's drawback lines and
// their invoices.
constexpr qint64 kLinhasRe = 1 + 1 + kItensRe + 3 * kAdicoesRe + 2 * kDrawbacksCapa;

} // namespace vestra
