/*
 * Describes the DU-E subsystem to the shell: the menu actions of both action tables merged into
 * one map, the two imports of the NCM attribute window, and two hooks. One hook fills a connection
 * with sample rows, and the other builds each DU-E window and hands it to a Camera. Process 1,
 * with 40 items, fills the DU-E window's pages. Process 2, with three items, is reopened on the
 * process view before the totals window is built.
 */
#include "due/ui/SubsistemaDue.h"

#include "app/core/TDM.h"
#include "app/ui/AbrirJanela.h"
#include "due/core/PadraoDue.h"
#include "due/ui/AcoesDue.h"
#include "due/ui/AcoesTabelasDue.h"
#include "due/ui/TfrmDUE.h"
#include "due/ui/TfrmDUE_Calculo.h"
#include "due/ui/TfrmDUE_Padrao.h"
#include "due/ui/TfrmRelatorio_Periodo_DUE.h"
#include "platform/db/Database.h"

#include <QLineEdit>
#include <QTabWidget>

#include <memory>

namespace vestra::due {

namespace {

// A process with a DU-E of 40 items, the first with its sub-records, and a
// follow-up: the DU-E window's pages as a broker sees them at work. Another
// process with a small DU-E for the totals window; a template.
void linhasExemplo(db::Connection &c)
{
    // The totals of process 1 match its 40 identical items: 40 × 4100 gives TOTAL_LE 164000, 40 ×
    // 4212.5 gives TOTAL_CV 168500, 40 × 600 gives TOTAL_PESO 24000, and TOTAL_REAL 869200 is both
    // 40 × 21730 and 164000 × TAXA 5.3. The three items of process 2 sum to TOTAL_LE 12500,
    // TOTAL_PESO 1800 and TOTAL_REAL 66780. Their VALOR_CV and VALOR_FRETE sum to 12599.99 and
    // 99.99, against totals of 12600 and 100.
    const char *const sql[] = {
        "insert into TB_PRIORIDADE_CARGA (CODIGO, DESCRICAO) values ('1', 'Carga viva')",
        "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, TOTAL_CV, TOTAL_LE, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_REAL, "
        "TOTAL_PESO) values (2, 1, 12600, 12500, 100, 0.3, 66780, 1800)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 1, 1, 4233.33, 4200, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 2, 2, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
        "insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, ITEM, VALOR_CV, VALOR_LE, "
        "VALOR_FRETE, VALOR_SEGURO, VALOR_REAL, PESO_LIQUIDO) values (2, 1, 3, 3, 4183.33, 4150, 33.33, 0.1, 22260, 600)",
        "insert into PADRAO_DUE (COD_PADRAO_DUE, CLIENTE, REFERENCIA, DECLARANTE, UNIDADE_DESPACHO, "
        "UNIDADE_DESPACHO_ALFANDEGADO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_ALFANDEGADO, MOEDA, FORMA_EXPORTACAO, "
        "ENQUADRAMENTO_1, PAIS_DESTINO, OBSERVACOES_GERAIS) values (1, 2, 'CAFE SANTOS', 1, '0817800', 'Sim', "
        "'0817800', 'Sim', 220, '1001', '80000', 'US', 'Café verde em sacas de 60 kg')",
        "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, INICIO_VIGENCIA, "
        "APRESENTACAO, QTDE_MAXIMA) values (1, '09011110', 'ATT_0001', '01', 'Arábica', 'Sim', '2021-03-15', "
        "'Espécie do café', 2)",
        "insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, OBRIGATORIO, INICIO_VIGENCIA, "
        "APRESENTACAO, QTDE_MAXIMA) values (2, '09011110', 'ATT_0001', '02', 'Robusta (conilon)', 'Sim', "
        "'2021-03-15', 'Espécie do café', 2)",
        "insert into TB_NCM_DESTAQUE (CODIGO, NCM, DESTAQUE, DESCRICAO) values (1, '84713019', '01', "
        "'Outros, com tela')",
        "insert into PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, IMPORTADOR, UNIDADE_DESPACHO, "
        "UNIDADE_DESPACHO_ALFANDEGADO, UNIDADE_DESPACHO_RECINTO, UNIDADE_EMBARQUE, UNIDADE_EMBARQUE_ALFANDEGADO, "
        "UNIDADE_EMBARQUE_RECINTO, FORMA_EXPORTACAO, MOEDA, TIPO_DOCUMENTO_FISCAL, SITUACAO_ESPECIAL, "
        "VIA_ESPECIAL_TRANSPORTE, TOTAL_LE, TOTAL_CV, TOTAL_FRETE, TOTAL_SEGURO, TOTAL_PESO, TOTAL_PESO_BRUTO, "
        "TOTAL_REAL, TAXA, OBSERVACOES_GERAIS, CRIACAO, ALTERACAO) values (1, 1, 1, 1, '0817800', 'Sim', "
        "'8931356', '0817800', 'Sim', '8932755', '1001', 220, 1, '2002', '4001', 164000, 168500, 4000, 500, "
        "24000, 24480, 869200, 5.3, 'Café cru em grão, safra 2026. Embarque em contêineres de 20 pés.', "
        "'20261213094105', '20261213094105')",
        "insert into PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1, "
        "CONDICAO_VENDA, PAIS_DESTINO, COMISSAO_AGENTE_PERCENTUAL) values (1, 1, 1, '80000', 'FOB', 'US', 0)",
        "insert into PROCESSO_DUE_ACOMPANHAMENTO (PROCESSO, DUE, COD_ACOMPANHAMENTO, CANAL, NUMERO_DUE, "
        "NUMERO_RUC, SITUACAO_DUE, INDICADOR_EXIGENCIA, INDICADOR_INSPECAO, RETIFICADA, POSSUI_BLOQUEIO) values "
        "(1, 1, 1, 'VERDE', '26BR0001234567', '6BR123456780000000000000000123456', 'DESEMBARAÇADA', 'Não', "
        "'Não', 'Não', 'Não')",
        "insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO, DATA_HORA, EVENTO, "
        "RESPONSAVEL) values (1, 1, 1, 1, '2026-12-10T09:12:00', 'Registro da DU-E', '12345678000195')",
        "insert into PROCESSO_DUE_EVENTO (PROCESSO, DUE, ACOMPANHAMENTO, COD_EVENTO, DATA_HORA, EVENTO, "
        "RESPONSAVEL) values (1, 1, 1, 2, '2026-12-11T14:40:00', 'Desembaraço', 'Receita Federal')",
    };
    // Each statement runs once with no bound values. The literals carry accented text, hence the
    // UTF-8 conversion.
    for (const char *s : sql)
        c.executeDirect(QString::fromUtf8(s));
    // This prefix has 43 characters. Appending i % 10 gives each item a 44-character key, so items
    // 1, 11, 21 and 31 share the key ending in 1.
    const QString chave = QStringLiteral("3526121234567800019555001000012345100012345");
    // The bound values follow the placeholders' order. Only item 1 gets NFREF_TOTAL_QTDE 600, the
    // sum of its two referenced-NF rows below (360 + 240). PRODUTO runs from CAFE-001 to CAFE-040
    // through the three-wide, zero-padded argument.
    for (int i = 1; i <= 40; ++i)
        c.executeDirect(QStringLiteral("insert into PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, "
                                       "VALOR_LE, VALOR_CV, VALOR_REAL, ITEM, QUANTIDADE_ME, QUANTIDADE_MC, "
                                       "PESO_LIQUIDO, CHAVE_NFE, ENQUADRAMENTO_1, NFE_NCM, NFE_NCM_CODIGO, "
                                       "NFE_DESCRICAO, PAIS_DESTINO, CONDICAO_VENDA, ME_COMERCIALIZACAO, "
                                       "NCM_UNIDADE_MEDIDA, PRODUTO, CFOP, NFREF_TOTAL_QTDE) values (1, 1, ?, ?, ?, "
                                       "?, ?, ?, ?, ?, ?, '80000', '09011110', 1, ?, 'US', 'FOB', 11, 10, ?, "
                                       "'7101', ?)"),
                        {i, 4100.0, 4212.5, 21730.0, i, 600.0, 10.0, 600.0, chave + QString::number(i % 10),
                         QStringLiteral("Café cru em grão, não descafeinado, tipo 2, peneira 17/18 - lote %1").arg(i),
                         QStringLiteral("CAFE-%1").arg(i, 3, 10, QLatin1Char('0')), i == 1 ? 600.0 : 0.0});
    // The sub-records all belong to item 1 of process 1: two referenced NF-e lines, one drawback
    // and one attribute. The drawback's quantity 600 and value 4100 repeat that item's
    // QUANTIDADE_ME and VALOR_LE.
    const char *const sub[] = {
        "insert into PROCESSO_DUE_ITEM_NF_REF (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DUE_ITEM_NF_REF, ITEM, CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP) values (1, 1, 1, 1, 1, "
        "'35261198765432000110550010000045671000045678', 360, '09011110', '5501')",
        "insert into PROCESSO_DUE_ITEM_NF_REF (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DUE_ITEM_NF_REF, ITEM, CHAVE, QTDE_MED_ESTATISTICA, NCM, CFOP) values (1, 1, 1, 2, 2, "
        "'35261198765432000110550010000045671000045678', 240, '09011110', '5501')",
        "insert into PROCESSO_DUE_ITEM_DRAWBACK (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_DRAWBACK, TIPO, CNPJ, NCM, ATO_CONCESSORIO, ITEM_ATO_CONCESSORIO, QUANTIDADE, "
        "VALOR_RE_COM_COBERTURA) values (1, 1, 1, 1, 'AC', '12345678000195', '09011110', '20260001234', '001', 600, "
        "4100)",
        "insert into PROCESSO_DUE_ITEM_ATRIBUTO (COD_PROCESSO, COD_PROCESSO_DUE, COD_PROCESSO_DUE_ITEM, "
        "COD_ITEM_ATRIBUTO, DESCRICAO, COD_ATRIBUTO, COD_ATT, ATRIBUTO, OBRIGATORIO) values (1, 1, 1, 1, "
        "'Tipo de café', 17, 'ATT_1234', 'Arábica', 'Sim')",
    };
    for (const char *s : sub)
        c.executeDirect(QString::fromUtf8(s));
}

// Builds each DU-E window in turn over the sample rows. The DU-E window is loaded and walked
// through all its pages, and the process view is then moved to process 2 for the totals window.
void telas(Shell &shell, TDM &dm, Camera &camera)
{
    {
        // The template window loads the PADRAO_DUE row whose REFERENCIA is CAFE SANTOS. The
        // reference field is filled separately because carregar is called on the controller
        // directly, not through the field.
        auto *padrao = new TfrmDUE_Padrao(shell, dm);
        if (auto *referencia = padrao->findChild<QLineEdit *>(QStringLiteral("edtReferencia")))
            referencia->setText(QStringLiteral("CAFE SANTOS"));
        padrao->controlador().carregar(QStringLiteral("CAFE SANTOS"));
        camera.foto(padrao, QStringLiteral("Cadastro Padrão da DU-E"));
    }
    camera.foto(new TfrmRelatorio_Periodo_DUE(shell, dm), QStringLiteral("Relatório - Período DUE"));
    {
        // One picture per page of the DU-E window and per item sub-tab.
        auto *due = new TfrmDUE(shell, dm);
        // The dialog is deleted when this block ends, after it is hidden.
        std::unique_ptr<QDialog> dono(due);
        prepararJanela(due, QStringLiteral("DU-E"));
        due->show();
        // This picture is taken before any process is loaded, while the pages are still disabled.
        camera.instantaneo(due, QStringLiteral("frmDUE_vazio"));
        due->carregarProcesso(QStringLiteral("EXP-0001/26"));
        auto *paginas = due->findChild<QTabWidget *>(QStringLiteral("pgcDUE"));
        auto *abasItem = due->findChild<QTabWidget *>(QStringLiteral("pgcItem"));
        // Names run from frmDUE_0 upward, one per page in tab order. Selecting a page also builds
        // it if it is deferred.
        for (int i = 0; paginas && i < paginas->count(); ++i) {
            paginas->setCurrentIndex(i);
            camera.instantaneo(due, QStringLiteral("frmDUE_%1").arg(i));
        }
        // Page 2 is "Itens". Sub-tab 0 already appears in the frmDUE_2 picture, so this loop
        // starts at 1, and it reselects page 2 because the page loop above left the last page
        // current.
        for (int i = 1; paginas && abasItem && i < abasItem->count(); ++i) {
            paginas->setCurrentIndex(2);
            abasItem->setCurrentIndex(i);
            camera.instantaneo(due, QStringLiteral("frmDUE_2_%1").arg(i));
        }
        due->hide();
    }
    // The parameters and filter are cleared before the new parameter is set, so nothing left on
    // the view narrows it. NUM_CODIGO 2 matches COD_PROCESSO of the small DU-E inserted above.
    dm.cdsProcesso->close();
    dm.cdsProcesso->clearParams();
    dm.cdsProcesso->clearFilter(); // the opening window leaves its own
    dm.cdsProcesso->setParam(QStringLiteral("NUM_CODIGO"), 2);
    dm.cdsProcesso->open();
    camera.foto(new TfrmDUE_Calculo(shell, dm), QStringLiteral("Soma"));
}

} // namespace

Subsistema subsistemaDue()
{
    Subsistema s;
    s.nome = QStringLiteral("due");
    s.acoes = acoesDeDue();
    // The tables' entries are merged into the same map after the DU-E window's entries.
    s.acoes.insert(acoesDeTabelasDue());
    // The key is the object name of the code-table window these imports belong to. The first
    // function backs its file import and the second its web-service import.
    s.importacoesTabela.insert(QStringLiteral("TfrmNCM_Atributo"),
                               ImportacaoTabela{importarAtributosNcm, importarAtributosNcmServico});
    // Both hooks are plain function pointers to this file's anonymous-namespace functions.
    s.linhasExemplo = &linhasExemplo;
    s.telas = &telas;
    return s;
}

} // namespace vestra::due
