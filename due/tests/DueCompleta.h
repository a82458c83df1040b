/*
 * Writes the complete DU-E that generation tests compare against: lookup rows for countries,
 * currency and unit, two processes, an exporter and an importer, the DU-E header, two items and
 * one row in each item sub-record table. Rows go in order of reference: lookups and parties first,
 * then the header that points at them, then items, then sub-records keyed to item 1. Everything
 * runs on the caller's connection as direct statements, one lambda building each sub-record insert
 * from its table, columns and values.
 */
#pragma once

// The DU-E of the golden files: process 1 ("EXP-1") with DU-E 1, two items
// and one row of every item sub-record; process 2 ("EXP-2") without a DU-E.

#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>

namespace vestra::testes {

inline void gravarDueCompleta(db::Connection &c)
{
    // Literals are read as UTF-8 so accented text such as "Café" and "Hafenstraße" reaches the
    // database intact.
    const auto sql = [&c](const char *texto, const QVariantList &p = {}) { c.executeDirect(QString::fromUtf8(texto), p); };
    // "update or insert ... matching (CODIGO)" updates a row that already has the code and inserts
    // one otherwise, so tables seeded beforehand get no duplicate.
    sql("update or insert into TB_PAISES (CODIGO, SIGLA) values ('105', 'BR') matching (CODIGO)");
    sql("update or insert into TB_PAISES (CODIGO, SIGLA) values ('23', 'DE') matching (CODIGO)");
    sql("update or insert into TB_MOEDA (CODIGO, SIMBOLO) values (220, 'USD') matching (CODIGO)");
    sql("update or insert into TB_UNIDADE_MEDIDA (CODIGO, DESCRICAO) values (9001, 'SACA 60 KG') matching (CODIGO)");
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (1, 'EXP-1')");
    sql("insert into PROCESSO (COD_PROCESSO, REFERENCIA) values (2, 'EXP-2')");
    sql("insert into EXPORTADOR (CODIGO_EXPORTADOR, NOME, CNPJ, ENDERECO, UF, NOME_PAIS, CONTATO, EMAIL, DDD1, "
        "TELEFONE1, COD_PAIS) values (5, 'Café Exportação Ltda', '12345678000195', 'Rua das Flores, 10', 'SP', "
        "'BRASIL', 'Ana Souza', 'ana@cafe.com.br', 11, 33334444, '105')");
    sql("insert into IMPORTADOR (CODIGO_IMPORTADOR, NOME, ENDERECO, NOME_PAIS, COD_PAIS) values "
        "(7, 'Kaffee Handel GmbH', 'Hafenstraße 1, Hamburg', 'ALEMANHA', '23')");
    // The header points at the rows above: MOEDA 220 is the USD row, DECLARANTE 5 the exporter and
    // IMPORTADOR 7 the importer. OBSERVACOES_GERAIS holds "&" and "<", characters that XML output
    // has to escape.
    sql("insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TIPO_DOCUMENTO_FISCAL, REG_RUC, UNIDADE_DESPACHO, "
        "UNIDADE_DESPACHO_ALFANDEGADO, UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_RECINTO, "
        "FORMA_EXPORTACAO, OBSERVACOES_GERAIS, MOEDA, DECLARANTE, IMPORTADOR) values (1, 1, 1, "
        "'4BR12345678200000000000000000000001', '0817700', 'Sim', '8911101', '0817800', '8931318', '1001', "
        "'Carga paletizada & lonada <frágil>', 220, 5, 7)");
    // Items inserted out of order: the document follows COD_DUE_ITEM.
    for (int n : {2, 1})
        sql("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, VALOR_LE, ITEM, "
            "QUANTIDADE_ME, VALOR_CV, CHAVE_NFE, ENQUADRAMENTO_1, PAIS_DESTINO, CONDICAO_VENDA, PESO_LIQUIDO, "
            "NFE_NCM, NFE_DESCRICAO, QUANTIDADE_MC, PRODUTO, ME_COMERCIALIZACAO) values (1, 1, ?, 1000, ?, 60, "
            "1100, '35240112345678000195550010000012341000012345', '80000', 'DE', 'FOB', 60, '09011110', "
            "'CAFE CRU EM GRAO', 1, 'CF-01', 9001)",
            {n, n});
    // Only item 1 gets these optional columns, so the two items of the document differ.
    sql("update PROCESSO_DUE_ITEM set DESCRICAO_COMPLEMENTAR = 'Café arábica, safra 2024', "
        "JUSTIFICATIVA = 'Embarque parcial', PRIORIDADE_CARGA = '1', ENQUADRAMENTO_2 = '99101', "
        "TIPO_DECLARACAO = '2401234567', COMISSAO_AGENTE_PERCENTUAL = 2.5 "
        "where COD_PROCESSO = 1 and COD_PROCESSO_DUE = 1 and COD_DUE_ITEM = 1");
    // Every sub-record row starts with these three columns, and filho binds them to 1, 1, 1:
    // process 1, DU-E 1, item 1.
    const char *chave = "COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM";
    const auto filho = [&](const char *tabela, const char *colunas, const char *valores) {
        // The text goes back to UTF-8 bytes because sql takes a const char*; the temporary
        // QByteArray lives until the end of this full statement, so the pointer stays valid for
        // the call.
        sql(QStringLiteral("insert into %1 (%2, %3) values (1, 1, 1, %4)")
                .arg(QLatin1String(tabela), QLatin1String(chave), QLatin1String(colunas), QString::fromUtf8(valores))
                .toUtf8()
                .constData());
    };
    // Each table gets one row whose own key is 1, listed first in its columns.
    filho("PROCESSO_DUE_ITEM_NF_REF", "COD_DUE_ITEM_NF_REF, ITEM, CHAVE, QTDE_MED_ESTATISTICA",
          "1, 3, '35240198765432000110550010000099991000099999', 12.5");
    filho("PROCESSO_DUE_ITEM_NF_COMPL", "COD_DUE_ITEM_NF_COMPL, ITEM, CHAVE",
          "1, 4, '35240111222333000181550010000077771000077777'");
    filho("PROCESSO_DUE_ITEM_DRAWBACK",
          "COD_DRAWBACK, TIPO, CNPJ, NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, QUANTIDADE, VALOR_RE_COM_COBERTURA",
          "1, 'AC', '12345678000195', '09011110', '20240000001', '001', 10, 500.5");
    filho("PROCESSO_DUE_ITEM_LPCO", "COD_LPCO, LPCO", "1, 'E2400000001'");
    filho("PROCESSO_DUE_ITEM_DOC_IMP", "COD_DOC_IMP, TIPO, NUMERO, QUANTIDADE, ITEM, COMPROT",
          "1, 'DI', '2401234560', 2, '1', 'CP-9'");
    filho("PROCESSO_DUE_ITEM_DOC_EXP", "COD_DOC_EXP, TIPO, NUMERO, QUANTIDADE, ITEM",
          "1, 'DUE', '24BR0000000011', 1, '2'");
    filho("PROCESSO_DUE_ITEM_EXP_TEMP", "COD_EXP_TEMP, DIAS, DOSSIE", "1, '90', 'D-123'");
    filho("PROCESSO_DUE_ITEM_ATRIBUTO", "COD_ITEM_ATRIBUTO, COD_ATT, ATRIBUTO", "1, 'ATT_1234', '01'");
}

} // namespace vestra::testes
